#pragma once
// The JSON text of the reconciliation report: every string through the programs' one
// rule for JSON text (common/json_text.h): valid UTF-8 as it stands, each other byte as
// U+FFFD, and a host name that is not valid UTF-8 also under the key with "_bytes"
// appended, its exact bytes in lowercase hexadecimal, so that no name is lost.
#include <string>
#include <string_view>

#include "common/json_text.h"

namespace orv::reconcile {

using orv::AppendJsonString;
using orv::IsValidUtf8;
using orv::ValidUtf8;
// Appends `"key":"name"`, and `,"key_bytes":"hex"` when the name is not valid UTF-8.
inline void AppendHostName(std::string& out, std::string_view key, std::string_view name) {
  AppendJsonName(out, key, name);
}

}  // namespace orv::reconcile
