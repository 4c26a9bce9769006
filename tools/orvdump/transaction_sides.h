#pragma once
// The sides of the new A/P and A/R transaction record (the same shape in both files):
// three distribution lines, each with its account, "D" or "C" and amount in cents.
#include <cstdint>

#include "tools/orvdump/amount.h"

namespace orv::dump {

// The amounts of the record's lines marked `side` ("D" or "C").
Amount TransactionSide(const std::uint8_t* record, char side);

}  // namespace orv::dump
