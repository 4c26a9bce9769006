/*
 * Normalizes one employee number by cutting, upper-casing and then padding it.
 */
#include "convert/payroll/employee_number.h"

#include "common/numtext.h"
#include "common/uppercase.h"

namespace orv {

std::string NewEmployeeNumber(std::string_view old_number) {
  constexpr std::size_t kWidth = 6;
  // Characters past the sixth are dropped first: "1234567" gives "123456".
  std::string number = UpperCaseText(old_number.substr(0, kWidth));
  if (TextToAmount(number) > Real6{} && number.size() < kWidth)
    number.insert(0, kWidth - number.size(), ' ');
  return number;
}

}  // namespace orv
