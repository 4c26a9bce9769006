#pragma once
// The employee number as the new files hold it, the same in the employee file and in
// the payroll transactions, so that a transaction finds its employee.
#include <string>
#include <string_view>

namespace orv {

// The old number (at most 6 characters) upper-cased in the PC character set; a number
// whose value is greater than zero is right-aligned with blanks in 6 characters.
// "12" gives "    12", "a7" gives "A7", "0" stays "0".
std::string NewEmployeeNumber(std::string_view old_number);

}  // namespace orv
