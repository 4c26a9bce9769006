// The payroll files: configuration with the check-number file, withholding tables,
// employees and payroll transactions.
//
// Money in the new payroll transactions is held in cents; the employees' AMOUNT fields
// and the wage limits of the configuration stay in currency units; the employee's
// CENTS_VALUE becomes cents. The tax of slot 6 goes to DEDUCTION[11] or, when the
// employer pays it, to EMPLOYER_AMOUNT[5], so it is compared as one total of the two.
// EMPLOYER_AMOUNT[1] repeats DEDUCTION[4] and is left out of the employer amounts.
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

using R = const std::uint8_t*;

// The old configuration file holds one configuration, record 1; later records are
// not converted. The old tax file holds the federal, state and city tables as records
// 1 to 3.
constexpr long kConfigRecord = 1;
constexpr long kTaxTables = 3;
// The old tax groups whose wage limits the new configuration keeps (in slots 1, 2, 5
// and 6); group 5 gives only its accounts.
constexpr int kWageLimitGroups = 4;
constexpr int kWageLimitSlots[] = {1, 2, 5, 6};

// An old payroll transaction converts when it is in use, or marked 1 and retained.
bool Converts(R r) {
  const auto status = rec::GetInt16(r, OldPrt::STATUS);
  return status == 0 || (status == 1 && rec::GetBool(r, OldPrt::RETAIN_FLAG));
}

Amount OldEarnings(R r) {
  if (!Converts(r)) return {};
  Amount a;
  for (const Field* f : {&OldPrt::EARNING_1, &OldPrt::EARNING_2, &OldPrt::EARNING_4,
                         &OldPrt::EARNING_5, &OldPrt::EARNING_6, &OldPrt::EARNING_7,
                         &OldPrt::EARNING_8, &OldPrt::EARNING_9, &OldPrt::EARNING_10})
    a += Money(r, *f);
  return a;
}

Amount Sum(R r, const Field& f, int from, int to, int except = -1) {  // elements from..to, 1-based
  Amount a;
  for (int i = from; i <= to; ++i)
    if (i != except) a += Cents(r, f, i - 1);
  return a;
}

const Total kOldPrfTotals[] = {
    {"payroll configurations", Unit::Count, [](R, long no) { return One(no == kConfigRecord); }},
    {"payroll wage limits", Unit::Money,
     [](R r, long no) {
       Amount a;
       if (no != kConfigRecord) return a;
       for (int k = 0; k < kWageLimitGroups; ++k)
         a += Money(rec::Bytes(r, OldPrf::TAX_GROUP, k), OldPrfTaxGroup::WAGE_LIMIT);
       return a;
     }},
};
const Total kNewPrfTotals[] = {
    {"payroll configurations", Unit::Count, [](R, long) { return One(true); }},
    {"payroll wage limits", Unit::Money,
     [](R r, long) {
       Amount a;
       for (int k : kWageLimitSlots) a += CentsOfReal6Units(SlotWageLimit(r, k));
       return a;
     }},
};
const Total kOldPrkTotals[] = {
    {"check-number records", Unit::Count, [](R, long) { return One(true); }},
};

const Total kOldTaxTotals[] = {
    {"withholding tables", Unit::Count, [](R, long no) { return One(no <= kTaxTables); }},
};
const Total kNewTaxTotals[] = {
    {"withholding tables", Unit::Count, [](R, long) { return One(true); }},
};

const Total kOldEmpTotals[] = {
    {"employees", Unit::Count,
     [](R r, long) { return One(rec::GetInt16(r, OldEmp::STATUS) == 0); }},
    {"employees deleted", Unit::Count,
     [](R r, long) { return One(rec::GetInt16(r, OldEmp::STATUS) != 0); }},
    {"employee amounts AMOUNT[1..7]", Unit::Money,
     [](R r, long) {
       Amount a;
       if (rec::GetInt16(r, OldEmp::STATUS) != 0) return a;
       for (int k = 0; k < OldEmp::AMOUNT.count; ++k) a += Money(r, OldEmp::AMOUNT, k);
       return a;
     }},
    {"employee CENTS_VALUE", Unit::Money,
     [](R r, long) {
       return rec::GetInt16(r, OldEmp::STATUS) == 0 ? Money(r, OldEmp::CENTS_VALUE) : Amount{};
     }},
    {"employee beginning balances (not converted)", Unit::Money,
     [](R r, long) {
       Amount a;
       if (rec::GetInt16(r, OldEmp::STATUS) != 0) return a;
       for (int k = 0; k < OldEmp::BEGINNING_BALANCES.count; ++k)
         a += Money(r, OldEmp::BEGINNING_BALANCES, k);
       return a;
     }},
};
const Total kNewEmpTotals[] = {
    {"employees", Unit::Count, [](R, long) { return One(true); }},
    {"employees without a date (STATUS 9)", Unit::Count,
     [](R r, long) { return One(rec::GetInt32(r, NewEmp::STATUS) == kEmployeeWithoutDate); }},
    {"employee amounts AMOUNT[1..7]", Unit::Money,
     [](R r, long) {
       Amount a;
       for (int k = 0; k < NewEmp::AMOUNT.count; ++k) a += Units(r, NewEmp::AMOUNT, k);
       return a;
     }},
    {"employee CENTS_VALUE", Unit::Money, [](R r, long) { return Cents(r, NewEmp::CENTS_VALUE); }},
    {"employee year-to-date totals TOTAL[1..34]", Unit::Money,
     [](R r, long) { return Sum(r, NewEmp::TOTAL, 1, NewEmp::TOTAL.count); }},
};

const Total kOldPrtTotals[] = {
    {"payroll transactions", Unit::Count, [](R r, long) { return One(Converts(r)); }},
    {"payroll transactions in the header", Unit::Count, [](R r, long) { return One(Converts(r)); }},
    {"payroll records not converted", Unit::Count, [](R r, long) { return One(!Converts(r)); }},
    {"payroll earnings", Unit::Money, [](R r, long) { return OldEarnings(r); }},
    {"payroll gross pay", Unit::Money, [](R r, long) { return OldEarnings(r); }},
    {"payroll deductions without slot-6 tax", Unit::Money,
     [](R r, long) {
       Amount a;
       if (!Converts(r)) return a;
       for (int d = 0; d < OldPrt::DEDUCTION_1_TO_5.count; ++d)
         a += Money(r, OldPrt::DEDUCTION_1_TO_5, d);
       a += Money(r, OldPrt::DEDUCTION_8);
       a += Money(r, OldPrt::DEDUCTION_12);
       return a;
     }},
    {"payroll slot-6 tax", Unit::Money,
     [](R r, long) { return Converts(r) ? Money(r, OldPrt::SLOT6_TAX) : Amount{}; }},
    {"payroll employer amounts 2 and 4", Unit::Money,
     [](R r, long) {
       Amount a;
       if (!Converts(r)) return a;
       a += Money(r, OldPrt::EMPLOYER_AMOUNT_2);
       a += Money(r, OldPrt::EMPLOYER_AMOUNT_4);
       return a;
     }},
    {"payroll slot wages 1 and 5", Unit::Money,
     [](R r, long) {
       Amount a;
       if (!Converts(r)) return a;
       a += Money(r, OldPrt::SLOT_WAGES_1);
       a += Money(r, OldPrt::SLOT_WAGES_5);
       return a;
     }},
};
const Total kNewPrtTotals[] = {
    {"payroll transactions", Unit::Count, [](R, long) { return One(true); }},
    {"payroll transactions in the header", Unit::Count,
     [](R r, long) { return Count(rec::GetInt32(r, NewPrtHeader::TRANS_COUNT)); }, true},
    {"payroll earnings", Unit::Money,
     [](R r, long) { return Sum(r, NewPrt::EARNING, 1, NewPrt::EARNING.count); }},
    {"payroll gross pay", Unit::Money, [](R r, long) { return Cents(r, NewPrt::GROSS); }},
    {"payroll deductions without slot-6 tax", Unit::Money,
     [](R r, long) { return Sum(r, NewPrt::DEDUCTION, 1, NewPrt::DEDUCTION.count, 11); }},
    {"payroll slot-6 tax", Unit::Money,
     [](R r, long) {
       Amount a = Cents(r, NewPrt::DEDUCTION, 10);
       a += Cents(r, NewPrt::EMPLOYER_AMOUNT, 4);
       return a;
     }},
    {"payroll employer amounts 2 and 4", Unit::Money,
     [](R r, long) {
       Amount a = Cents(r, NewPrt::EMPLOYER_AMOUNT, 1);
       a += Cents(r, NewPrt::EMPLOYER_AMOUNT, 3);
       return a;
     }},
    {"payroll slot wages 1 and 5", Unit::Money,
     [](R r, long) {
       Amount a = Cents(r, NewPrt::SLOT_WAGES, 0);
       a += Cents(r, NewPrt::SLOT_WAGES, 4);
       return a;
     }},
    {"payroll total deductions", Unit::Money,
     [](R r, long) { return Cents(r, NewPrt::TOTAL_DEDUCTIONS); }},
    {"payroll net pay", Unit::Money, [](R r, long) { return Cents(r, NewPrt::NET_PAY); }},
    {"payroll taxable wages", Unit::Money,
     [](R r, long) { return Cents(r, NewPrt::TAXABLE_WAGES); }},
    {"payroll wage-limited wages (slots 2, 6, 7)", Unit::Money,
     [](R r, long) {
       Amount a = Cents(r, NewPrt::SLOT_WAGES, 1);
       a += Cents(r, NewPrt::SLOT_WAGES, 5);
       a += Cents(r, NewPrt::SLOT_WAGES, 6);
       return a;
     }},
};

const SubRecord kOldPrfSubs[] = {{&OldPrf::TAX_GROUP, &OldPrfTaxGroup::kLayout}};
const SubRecord kNewPrfSubs[] = {
    {&NewPrf::SLOT_1_TO_4, &PrfSlot::kLayout},
    {&NewPrf::SLOT_5_TO_8, &PrfMethodSlot::kLayout},
    {&NewPrf::LAYOUT, &CheckPosition::kLayout},
    {&NewPrf::PRINT, &CheckPosition::kLayout},
};
const SubRecord kOldTaxSubs[] = {
    {&OldTax::SCHEDULE, &OldTaxSchedule::kLayout},
    {&OldTaxSchedule::ROW, &OldTaxRow::kLayout},
};
const SubRecord kNewTaxSubs[] = {
    {&NewTax::SCHEDULE, &NewTaxSchedule::kLayout},
    {&NewTaxSchedule::ROW, &NewTaxRow::kLayout},
};
const DateGroup kOldEmpDates[] = {
    {"EMPLOYEE_DATE", &OldEmp::DATE_DAY, &OldEmp::DATE_MONTH, &OldEmp::DATE_YEAR}};
const DateGroup kOldPrtDates[] = {
    {"PERIOD_ENDING", &OldPrt::PERIOD_DAY, &OldPrt::PERIOD_MONTH, &OldPrt::PERIOD_YEAR},
    {"PAID_DATE", &OldPrt::PAID_DAY, &OldPrt::PAID_MONTH, &OldPrt::PAID_YEAR},
};
const char* const kTaxStems[] = {"FEDERAL", "STATE-*", "CITY-*"};

const FileKind kOldPrf{
    ".PRF",      Side::Old,    "payroll configuration", &OldPrf::kLayout, 1, nullptr, false, {},
    kOldPrfSubs, kOldPrfTotals};
const FileKind kOldPrk{
    ".PRK", Side::Old, "payroll check number", &OldPrk::kLayout, 1, nullptr, false,
    {},     {},        kOldPrkTotals};
const FileKind kNewPrf{
    ".PRF",      Side::New,    "payroll configuration", &NewPrf::kLayout, 1, nullptr, true, {},
    kNewPrfSubs, kNewPrfTotals};
const FileKind kOldTax{".TAX", Side::Old, "withholding tables", &OldTax::kLayout, 1, nullptr,
                       false,  {},        kOldTaxSubs,          kOldTaxTotals};
const FileKind kNewTax{".TAX", Side::New, "withholding table", &NewTax::kLayout, 1,        nullptr,
                       true,   {},        kNewTaxSubs,         kNewTaxTotals,    kTaxStems};
const FileKind kOldEmp{".EMP", Side::Old,    "employees", &OldEmp::kLayout, 1, nullptr,
                       false,  kOldEmpDates, {},          kOldEmpTotals};
const FileKind kNewEmp{".PRA", Side::New, "employee accounts", &NewEmp::kLayout, 1, nullptr, true,
                       {},     {},        kNewEmpTotals};
const FileKind kOldPrt{
    ".PRT",       Side::Old, "payroll transactions", &OldPrt::kLayout, 2, nullptr, false,
    kOldPrtDates, {},        kOldPrtTotals};
const FileKind kNewPrt{
    ".PRT", Side::New, "payroll transactions", &NewPrt::kLayout, 1, &NewPrtHeader::kLayout, true,
    {},     {},        kNewPrtTotals};

const FileKind* const kKinds[] = {&kOldPrf, &kOldPrk, &kNewPrf, &kOldTax, &kNewTax,
                                  &kOldEmp, &kNewEmp, &kOldPrt, &kNewPrt};

}  // namespace

std::span<const FileKind* const> PayrollKinds() { return kKinds; }

}  // namespace orv::dump
