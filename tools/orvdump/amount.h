#pragma once
// Amounts in the record dump: exact decimals and sums come from the reconciliation;
// the dump adds the text of a new file's Real6.
#include <string>

#include "common/real6.h"
#include "convert/reconcile/amount.h"

namespace orv::dump {

using reconcile::Amount;
using reconcile::Decimal;
using reconcile::DecimalOfBcd;
using reconcile::DecimalText;

// The text of a Real6: the shortest decimal that reads back as the same Real6.
std::string Real6Text(const Real6& r);

}  // namespace orv::dump
