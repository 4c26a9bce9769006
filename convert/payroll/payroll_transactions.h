#pragma once
// The payroll transactions: each pay of the set's .PRT is numbered, totalled and
// written in the new layout, its wage-limited wages are worked out from its employee's
// year-to-date totals, and it is posted into those totals in .PRA.
#include <cstdint>
#include <string_view>

#include "convert/run.h"

namespace orv {

inline constexpr std::string_view kPeriodEndingLabel = "Invalid transaction PERIOD_ENDING:";
inline constexpr std::string_view kPaidDateLabel = "Invalid transaction PAID_DATE:";

// Whether an old transaction is converted: STATUS 0, or STATUS 1 with RETAIN_FLAG set.
bool IsLiveTransaction(const std::uint8_t* old_prt);

// The fields taken from the old record alone, into a new record of zero bytes: the
// number, employee number, category and period (may end the run), quantities,
// earnings, deductions and employer amounts, flags. `sequence` counts the
// transactions converted, from 1; `prf` is the new payroll configuration.
void MapTransactionFields(Run& run, const std::uint8_t* old_prt, const std::uint8_t* prf,
                          std::int32_t sequence, std::uint8_t* new_prt);
// TAXABLE_WAGES, GROSS, TOTAL_DEDUCTIONS and NET_PAY. `employee` is the employee's
// record, or null when the employee was not found.
void TotalTransaction(const std::uint8_t* prf, const std::uint8_t* employee, std::uint8_t* new_prt);
// The accounts, the payment (PAID_DATE may end the run), CHECK_TEXT, PAID_CODE,
// RETAIN_FLAG and SLOT_WAGES[1] and [5].
void MapPaymentFields(Run& run, const std::uint8_t* old_prt, std::uint8_t* new_prt);
// SLOT_WAGES[2], [6] and [7]: the wages still below the slots' wage limits, from the
// employee's year-to-date totals. Slot 2 compares in cents, slots 6 and 7 in currency
// units.
void WageLimitedSlots(const std::uint8_t* prf, const std::uint8_t* employee, std::uint8_t* new_prt);
// Adds one new transaction into the employee's year-to-date totals and balances.
void PostTransaction(const std::uint8_t* new_prt, std::uint8_t* employee);
// Posts the transaction into EmployeeRecord of the employee table (the record of
// CurrentEmployee just read) and writes it back; AbortFlag tells whether the write
// failed.
void PostToEmployee(Run& run, const std::uint8_t* new_prt);

// "CONVERT PAYROLL TRANSACTION:" — the set's .PRT from 464-byte to 500-byte records,
// posted into .PRA through the employee table.
Outcome ConvertPayrollTransactions(Run& run);

}  // namespace orv
