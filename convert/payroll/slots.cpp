// Converters of this group that are not built yet: their slot in the run is empty.
#include "convert/converters.h"

namespace orv {
void ConvertPayrollConfig(Run&) {}
void ConvertTaxTables(Run&) {}
void ConvertEmployees(Run&) {}
void ConvertPayrollTransactions(Run&) {}
}  // namespace orv
