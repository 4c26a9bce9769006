// The payroll files: configuration with the check-number file, withholding tables,
// employees and payroll transactions.
//
// Money in the new payroll transactions is held in cents; the employees' AMOUNT fields
// and the wage limits of the configuration stay in currency units; the employee's
// CENTS_VALUE becomes cents. The tax of slot 6 goes to DEDUCTION[11] or, when the
// employer pays it, to EMPLOYER_AMOUNT[5], so it is compared as one total of the two.
// EMPLOYER_AMOUNT[1] repeats DEDUCTION[4] and is left out of the employer amounts.
//
// The withholding tables go to files named by the company's state code, which the old
// payroll configuration holds ("STATE-" + code + ".TAX"); tables of another state in
// the directory are no part of this conversion.
#include <utility>

#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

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
    {"employees' amounts 1 to 7", Unit::Money,
     [](R r, long) {
       Amount a;
       if (rec::GetInt16(r, OldEmp::STATUS) != 0) return a;
       for (int k = 0; k < OldEmp::AMOUNT.count; ++k) a += Money(r, OldEmp::AMOUNT, k);
       return a;
     }},
    {"employees' amounts in cents", Unit::Money,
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
    {"employees without a date (not loaded for the payroll)", Unit::Count,
     [](R r, long) { return One(rec::GetInt32(r, NewEmp::STATUS) == kEmployeeWithoutDate); }},
    {"employees' amounts 1 to 7", Unit::Money,
     [](R r, long) {
       Amount a;
       for (int k = 0; k < NewEmp::AMOUNT.count; ++k) a += Units(r, NewEmp::AMOUNT, k);
       return a;
     }},
    {"employees' amounts in cents", Unit::Money,
     [](R r, long) { return Cents(r, NewEmp::CENTS_VALUE); }},
    {"employees' year-to-date totals", Unit::Money,
     [](R r, long) { return Sum(r, NewEmp::TOTAL, 1, NewEmp::TOTAL.count); }},
};

const Total kOldPrtTotals[] = {
    {"payroll transactions", Unit::Count, [](R r, long) { return One(Converts(r)); }},
    {"payroll transactions in the header", Unit::Count, [](R r, long) { return One(Converts(r)); }},
    {"payroll records not converted", Unit::Count, [](R r, long) { return One(!Converts(r)); }},
    {"payroll earnings", Unit::Money, [](R r, long) { return OldEarnings(r); }},
    {"payroll gross pay", Unit::Money, [](R r, long) { return OldEarnings(r); }},
    {"payroll deductions (without the tax of slot 6)", Unit::Money,
     [](R r, long) {
       Amount a;
       if (!Converts(r)) return a;
       for (int d = 0; d < OldPrt::DEDUCTION_1_TO_5.count; ++d)
         a += Money(r, OldPrt::DEDUCTION_1_TO_5, d);
       a += Money(r, OldPrt::DEDUCTION_8);
       a += Money(r, OldPrt::DEDUCTION_12);
       return a;
     }},
    {"payroll tax of slot 6 (a deduction or an employer amount)", Unit::Money,
     [](R r, long) { return Converts(r) ? Money(r, OldPrt::SLOT6_TAX) : Amount{}; }},
    {"payroll employer amounts 2 and 4", Unit::Money,
     [](R r, long) {
       Amount a;
       if (!Converts(r)) return a;
       a += Money(r, OldPrt::EMPLOYER_AMOUNT_2);
       a += Money(r, OldPrt::EMPLOYER_AMOUNT_4);
       return a;
     }},
    {"payroll wages of tax slots 1 and 5", Unit::Money,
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
    {"payroll deductions (without the tax of slot 6)", Unit::Money,
     [](R r, long) { return Sum(r, NewPrt::DEDUCTION, 1, NewPrt::DEDUCTION.count, 11); }},
    {"payroll tax of slot 6 (a deduction or an employer amount)", Unit::Money,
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
    {"payroll wages of tax slots 1 and 5", Unit::Money,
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
    {"payroll wages of the wage-limited tax slots 2, 6 and 7", Unit::Money,
     [](R r, long) {
       Amount a = Cents(r, NewPrt::SLOT_WAGES, 1);
       a += Cents(r, NewPrt::SLOT_WAGES, 5);
       a += Cents(r, NewPrt::SLOT_WAGES, 6);
       return a;
     }},
};

// The state code that names the tax tables: the old configuration record's STATE.
class PayrollConfigRules : public Rules {
 public:
  explicit PayrollConfigRules(OldSet& set) : set_(set) {}
  void Record(R r, long record_no) override {
    if (record_no == kConfigRecord) set_.payroll_state = rec::GetText(r, OldPrf::STATE);
  }

 private:
  OldSet& set_;
};

std::unique_ptr<Rules> MakePayrollConfigRules(OldSet& set, const std::string&) {
  return std::make_unique<PayrollConfigRules>(set);
}

const char* const kTaxStems[] = {"FEDERAL", "STATE-*", "CITY-*"};
const char* const kPrfBecomes[] = {".PRF"};
const char* const kTaxBecomes[] = {"FEDERAL.TAX", "STATE-$.TAX", "CITY-$.TAX"};
const char* const kEmpBecomes[] = {".PRA"};
const char* const kPrtBecomes[] = {".PRT"};

const Kind kOldPrf{".PRF", Side::Old,   "payroll configuration", &OldPrf::kLayout, 1, kOldPrfTotals,
                   {},     kPrfBecomes, MakePayrollConfigRules};
// The check numbers go into the new configuration.
const Kind kOldPrk{".PRK", Side::Old, "payroll check number", &OldPrk::kLayout, 1, kOldPrkTotals};
const Kind kNewPrf{".PRF", Side::New, "payroll configuration", &NewPrf::kLayout, 1, kNewPrfTotals};
const Kind kOldTax{".TAX",        Side::Old, "withholding tables", &OldTax::kLayout, 1,
                   kOldTaxTotals, {},        kTaxBecomes};
const Kind kNewTax{".TAX",        Side::New, "withholding table", &NewTax::kLayout, 1,
                   kNewTaxTotals, kTaxStems};
const Kind kOldEmp{".EMP", Side::Old,     "employees", &OldEmp::kLayout,
                   1,      kOldEmpTotals, {},          kEmpBecomes};
const Kind kNewEmp{".PRA", Side::New, "employee accounts", &NewEmp::kLayout, 1, kNewEmpTotals};
const Kind kOldPrt{".PRT", Side::Old,  "payroll transactions", &OldPrt::kLayout, 2, kOldPrtTotals,
                   {},     kPrtBecomes};
const Kind kNewPrt{".PRT", Side::New, "payroll transactions", &NewPrt::kLayout, 1, kNewPrtTotals};

const Kind* const kKinds[] = {&kOldPrf, &kOldPrk, &kNewPrf, &kOldTax, &kNewTax,
                              &kOldEmp, &kNewEmp, &kOldPrt, &kNewPrt};

}  // namespace

std::span<const Kind* const> PayrollKinds() { return kKinds; }

}  // namespace orv::reconcile
