#pragma once
// Starting an archive program of a distribution disk. The archives on the disks are
// self-extracting ZIP programs for DOS, which cannot run here; an archive that is a
// ZIP (with or without the program in front) is unpacked by Info-ZIP unzip instead,
// into the host directory of the target, after its entry list has been checked so
// that nothing can land outside the target. A file that is a host program is started
// with the parameter words, DOS names with a drive translated to host paths. No shell
// is involved. The child's output goes to the current window, as the archive's own
// output would have.
#include <cstdint>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

// 0 when the archive ran; otherwise the DOS error code of the failed start: 2 or 3
// when it or its target is missing, 5 when its entries would leave the target, 11
// ("invalid format") when it is neither a readable ZIP archive nor a host program,
// and the codes of the child-program starter (unzip missing: 2). The exit code of the
// archive run is not looked at, as the exec service does not report it.
std::uint16_t StartArchive(InstallRun& run, const std::string& program, const std::string& params);

// Whether an entry name of an archive stays inside the directory it is unpacked into:
// not absolute, and no ".." among its parts ("/" and "\" both separate parts).
bool EntryStaysInside(std::string_view name);

}  // namespace orv::install
