// Converters of this group that are not built yet: their slot in the run is empty.
#include "convert/converters.h"

namespace orv {
void ConvertArConfig(Run&) {}
void ConvertCustomers(Run&) {}
void ConvertArTransactions(Run&) {}
}  // namespace orv
