// Converters of this group that are not built yet: their slot in the run is empty.
#include "convert/converters.h"

namespace orv {
void ConvertVendors(Run&) {}
void ConvertApConfig(Run&) {}
void ConvertApTransactions(Run&) {}
}  // namespace orv
