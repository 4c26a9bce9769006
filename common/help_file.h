#pragma once
// The help file: topics by number, read from the plain text format of
// docs/help-format.md.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"

namespace orv {

inline constexpr int kHelpTextWidth = 64;
inline constexpr std::size_t kHelpTitleMax = 60;
inline constexpr std::uintmax_t kHelpFileMaxBytes = 4u << 20;

// The results of opening a help file (the codes that ShowHelp turns into messages).
namespace helperr {
inline constexpr int kNone = 0;
inline constexpr int kMissing = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kUnexpectedEnd = 100;
inline constexpr int kNotHelpFile = 106;
inline constexpr int kNoMemory = 203;
}  // namespace helperr

struct HelpLink {
  int col = 0;  // 0-based column of the shown text
  int len = 0;
  std::uint16_t topic = 0;
};

struct HelpLine {
  std::string text;  // as shown, at most kHelpTextWidth characters
  std::vector<HelpLink> links;
};

struct HelpTopic {
  std::uint16_t number = 0;
  std::string title;
  std::vector<HelpLine> lines;
};

struct HelpFile {
  std::vector<HelpTopic> topics;  // in the order of the file
  std::size_t memory_bytes = 0;   // what the open file holds of the memory reserve
  const HelpTopic* Find(std::uint16_t number) const;
};

// Reads the text of a help file: kNone, kUnexpectedEnd or kNotHelpFile.
int ParseHelpFile(std::string_view text, HelpFile* out);

// Opens a help file on the host: reads it and takes its size from the memory reserve.
// Gives one of the results above; on kNone the caller closes it with CloseHelpFile.
int OpenHelpFile(Runtime& rt, const std::filesystem::path& host_path, HelpFile* out);
// Gives the file's memory back and forgets its topics.
void CloseHelpFile(Runtime& rt, HelpFile* file);

}  // namespace orv
