#pragma once
// Replacing a file the user keeps (CONFIG.SYS, CONFIG.BAK) so that at every moment its
// name holds either the old file or the new one, whole: the new contents go to a
// temporary file in the same folder, which is flushed to the disk, renamed over the
// file and followed by a flush of the folder. A kill or a power cut at any point leaves
// one of the two; the file is never truncated in place.
//
// The temporary file is written through the DOS layer (with its pending results and
// its fault injection); the flushes and the rename over an existing name, which DOS
// does not offer, are the host file operations (noted in the DOS layer's trace when it
// has one). A failure leaves its DOS error as the pending result; like every file
// operation, nothing is done while a result is pending.
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace orv::install {

// The temporary file beside a file: the name with the extension "$$$".
std::string TemporaryBeside(std::string_view dos_name);

// Flushes the finished (closed) temporary file, renames it over `dos_name` and flushes
// the folder.
void ReplaceWithTemporary(Dos& dos, std::string_view temporary, std::string_view dos_name);

// Removes a temporary file left by an update that stopped, or by one that was killed.
// Its result is let go: a missing file is what is expected, and a temporary file that
// cannot be removed makes the next create of it fail, which is reported there.
void RemoveTemporary(Dos& dos, std::string_view temporary);

}  // namespace orv::install
