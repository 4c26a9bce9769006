#pragma once
// The installer's error display: the message of an error code in a small framed
// window, a short beep and the key prompt; it always ends the installation.
#include <cstdint>

#include "install/install_run.h"

namespace orv::install {

// Code 0 does nothing. Otherwise shows the message (the product's message table) in
// the " ERROR " window, beeps, waits a second or until a key, asks for a key, removes
// the window and sets Aborted, also when the window could not be shown.
void ReportError(InstallRun& run, std::uint16_t code);

}  // namespace orv::install
