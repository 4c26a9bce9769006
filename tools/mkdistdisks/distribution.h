#pragma once
// The sample distribution: the disks as folders, each with its files, the archives
// written as ZIP archives behind a small DOS program, as self-extracting archives are.
#include <string>
#include <vector>

namespace orv::tools {

struct DiskFile {
  std::string name;  // DOS name on the disk
  std::string data;
};

struct Disk {
  std::string folder;  // DISK1, DISK2, ...
  std::vector<DiskFile> files;
};

// The ten disks: INSTALL.EXE with the sample files' archive, the main program's
// archive, then one disk per module archive in the order the installer asks for them.
std::vector<Disk> SampleDistribution();

}  // namespace orv::tools
