#pragma once
#include <cstdint>

#include "convert/run.h"

namespace orv {

// "CONVERT A/R TRANSACTION:" — the set's .ART (108-byte records, moved to .OLD) into the
// new .ART (200 bytes): one new record per old record, numbered by batch; record 0 gets
// the number of batches. A date that cannot be repaired ends the program.
//
// In alphabetic mode the customers' numbers come from NumberMap, which the customer
// converter filled. Without a customer conversion in this run (no .CUS), AlphaNumbers
// still holds the answer to the vendor question and NumberMap holds no customers: the
// numbers are then kept as text, as the customer converter gives them in text mode, so
// that no transaction loses its customer.
Outcome ConvertArTransactions(Run& run);

}  // namespace orv
