// Converters of this group that are not built yet: their slot in the run is empty.
#include "convert/converters.h"

namespace orv {
void ConvertChart(Run&) {}
void ConvertGlTransactions(Run&) {}
}  // namespace orv
