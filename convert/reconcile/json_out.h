#pragma once
// The JSON text of the reconciliation report. Every string goes through one function:
// valid UTF-8 as it stands (escaped where JSON asks), each byte that is not part of a
// valid UTF-8 sequence as U+FFFD. A host name (a folder, a file name) may hold such
// bytes; the object that holds it then also gets the key with "_bytes" appended, whose
// value is the name's exact bytes in lowercase hexadecimal, so that no name is lost.
#include <string>
#include <string_view>

namespace orv::reconcile {

// Appends `bytes` as a JSON string with its quotes.
void AppendJsonString(std::string& out, std::string_view bytes);
// The bytes as valid UTF-8: each byte that is not part of a valid sequence as U+FFFD
// (the same rule as AppendJsonString).
std::string ValidUtf8(std::string_view bytes);
// Whether `bytes` are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);
// Appends `"key":"name"`, and `,"key_bytes":"hex"` when the name is not valid UTF-8.
void AppendHostName(std::string& out, std::string_view key, std::string_view name);

}  // namespace orv::reconcile
