#pragma once
// JSON strings from bytes whatever they hold, the one rule of every JSON the programs
// write: valid UTF-8 is kept as it is (with the escapes JSON requires: \" \\ and the
// control characters below U+0020 as \n, \t, ... or \u00XX), and each byte that is not
// part of a valid UTF-8 sequence becomes U+FFFD, so that every strict JSON reader takes
// the text. Where a host name (a folder, a file) is not valid UTF-8, the object that
// holds it also gets the same key with "_bytes" appended, holding the name's exact bytes
// as lowercase hexadecimal ("directory_bytes": "2f746d702fff"), so that nothing of the
// name is lost.
#include <string>
#include <string_view>

namespace orv {

// Appends `bytes` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view bytes);

// Whether `bytes` is well-formed UTF-8: no stray continuation byte, no sequence cut
// short, no overlong form, no surrogate (U+D800 to U+DFFF), nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The bytes as valid UTF-8 by the same rule: each byte outside a valid sequence as U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Appends the member `"key":"name"` for a host name, and `,"key_bytes":"hex"` with its
// exact bytes when it is not valid UTF-8; `spaced` puts a blank after each ':' and ','.
void AppendJsonName(std::string& out, std::string_view key, std::string_view name,
                    bool spaced = false);

}  // namespace orv
