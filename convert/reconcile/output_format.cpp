/*
 * Quotes text for each output form; the input is left untouched and the result is a new string.
 */
#include "convert/reconcile/output_format.h"

#include <cstdio>

#include "convert/reconcile/json_out.h"

namespace orv::reconcile {

std::string CsvField(std::string_view s) {
  const bool quote = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!quote) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    // Doubles an inner quote: a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

std::string QuotedText(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // The backslash is escaped as well, so that \" in the output can only mean a quote.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace orv::reconcile
