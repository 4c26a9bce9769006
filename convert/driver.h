#pragma once
#include <string_view>

#include "convert/run.h"

namespace orv {

// The centred yes/no pop-up; true for yes.
bool AskYesNo(Run& run, std::string_view question, std::uint16_t help_topic, char default_answer);

// The whole conversion run, from the banner to the end of the run.
void ConversionRun(Run& run);

}  // namespace orv
