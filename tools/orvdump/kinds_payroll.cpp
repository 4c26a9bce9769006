// The payroll files: configuration with the check-number file, withholding tables,
// employees and payroll transactions. Their totals are the reconciliation's.
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

const SubRecord kOldPrfSubs[] = {{&OldPrf::TAX_GROUP, &OldPrfTaxGroup::kLayout}};
// SLOT_1_TO_4 and SLOT_5_TO_8 need separate entries because their elements have different layouts,
// while LAYOUT and PRINT share one.
const SubRecord kNewPrfSubs[] = {
    {&NewPrf::SLOT_1_TO_4, &PrfSlot::kLayout},
    {&NewPrf::SLOT_5_TO_8, &PrfMethodSlot::kLayout},
    {&NewPrf::LAYOUT, &CheckPosition::kLayout},
    {&NewPrf::PRINT, &CheckPosition::kLayout},
};
// Two levels in one flat list: SCHEDULE is a field of the record, ROW a field of each schedule.
// This works because the plausibility check looks up fields of both levels in the same list; a bad
// value in the third row of the second schedule is reported with [2] and then [3] in its name.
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
// Used by the new .TAX kind alone; the old one leaves stems empty, so its files go by the set's
// name.
const char* const kTaxStems[] = {"FEDERAL", "STATE-*", "CITY-*"};

const FileKind kOldPrf{
    ".PRF", Side::Old,  "payroll configuration", &OldPrf::kLayout, 1, nullptr, false,
    {},     kOldPrfSubs};
const FileKind kOldPrk{".PRK",  Side::Old, "payroll check number", &OldPrk::kLayout, 1,
                       nullptr, false};
const FileKind kNewPrf{
    ".PRF", Side::New,  "payroll configuration", &NewPrf::kLayout, 1, nullptr, true,
    {},     kNewPrfSubs};
const FileKind kOldTax{".TAX", Side::Old, "withholding tables", &OldTax::kLayout, 1, nullptr,
                       false,  {},        kOldTaxSubs};
const FileKind kNewTax{".TAX", Side::New, "withholding table", &NewTax::kLayout, 1, nullptr,
                       true,   {},        kNewTaxSubs,         kTaxStems};
// Employees change extension, from .EMP to .PRA, so the name alone tells old from new.
const FileKind kOldEmp{".EMP", Side::Old, "employees", &OldEmp::kLayout,
                       1,      nullptr,   false,       kOldEmpDates};
const FileKind kNewEmp{".PRA", Side::New, "employee accounts", &NewEmp::kLayout, 1, nullptr, true};
// Two header records without a layout, so fields are checked from record 2 on. The new .PRT file
// has one header, whose bytes outside NewPrtHeader must be zero.
const FileKind kOldPrt{".PRT", Side::Old,   "payroll transactions", &OldPrt::kLayout, 2, nullptr,
                       false,  kOldPrtDates};
const FileKind kNewPrt{
    ".PRT", Side::New, "payroll transactions", &NewPrt::kLayout, 1, &NewPrtHeader::kLayout, true};

const FileKind* const kKinds[] = {&kOldPrf, &kOldPrk, &kNewPrf, &kOldTax, &kNewTax,
                                  &kOldEmp, &kNewEmp, &kOldPrt, &kNewPrt};

}  // namespace

std::span<const FileKind* const> PayrollKinds() { return kKinds; }

}  // namespace orv::dump
