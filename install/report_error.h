#pragma once
// The installer's error display: the message of an error code in a small framed
// window, a short beep and the key prompt; it always ends the installation.
#include <cstdint>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

// Code 0 does nothing. Otherwise shows the message (the product's message table) in
// the " ERROR " window, beeps, waits a second or until a key, asks for a key, removes
// the window and sets Aborted, also when the window could not be shown. For a reader
// who does not see the screen (standard error in stream mode) the message goes out as
// one line too, after `about` (the file or the archive concerned) when given; the run
// then counts as not done (ErrorReported).
void ReportError(InstallRun& run, std::uint16_t code, std::string_view about = {});

}  // namespace orv::install
