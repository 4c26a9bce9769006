#pragma once
// The three output forms of the reconciliation report and the record dump, and the
// quoting of each.
#include <string>
#include <string_view>

namespace orv::reconcile {

enum class Format { Text, Csv, Json };

// A CSV field: quoted (with doubled quotes) when it holds a comma, a quote, a line
// break or a blank at either end.
std::string CsvField(std::string_view s);
// A JSON string with its quotes (AppendJsonString: UTF-8, a stray byte as U+FFFD).
std::string JsonString(std::string_view s);
// A text-form value: in quotes, with \" and \\ escaped.
std::string QuotedText(std::string_view s);

}  // namespace orv::reconcile
