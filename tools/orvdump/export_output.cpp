/*
 * Puts a set of files into one folder so that either all of them get their final names or none
 * does. The calls run Check, Prepare, one Open for each file, then Commit; Check stores the folder
 * that the others use, and Open adds to the list that Commit walks. A failed Commit, or
 * destruction without a successful one, goes through RemoveAll, which works from the record of
 * what this object made.
 */
#include "tools/orvdump/export_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace orv::dump {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBuffer = 256 << 10;

// Whether `inner` is `outer` or lies inside it (both as they exist, links resolved).
bool Within(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  if (ec) return false;
  auto ai = a.begin(), bi = b.begin();
  // Compares whole path parts, not text: "/a/bc" is not inside "/a/b", but "/a/b/c" is.
  for (; bi != b.end(); ++ai, ++bi) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace

ExportOutput::~ExportOutput() {
  if (!committed_) RemoveAll();
}

std::string ExportOutput::Check(const fs::path& dir, const std::vector<std::string>& names,
                                const fs::path& set_dir, const fs::path& backup_dir) {
  dir_ = dir;
  // Each inside the other means the same folder; a folder below the set's own passes this test.
  if (Within(dir, set_dir) && Within(set_dir, dir))
    return "the output folder " + dir.string() +
           " is the data set's own folder: an export never writes into the set; give "
           "another folder";
  if (Within(dir, backup_dir))
    return "the output folder " + dir.string() + " is inside the set's backup " +
           backup_dir.string() + "; give another folder";
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (fs::exists(st) && !fs::is_directory(fs::status(dir, ec)))
    return dir.string() + " exists and is not a folder";
  std::vector<std::string> there;
  // symlink_status does not follow a link, so a dangling link also counts as a name that is taken.
  for (const std::string& n : names)
    if (fs::exists(fs::symlink_status(dir / n, ec))) there.push_back(n);
  if (!there.empty()) {
    std::string why = "the output folder " + dir.string() + " already holds";
    for (const std::string& n : there) why += " " + n;
    return why + "; nothing was written (give an empty or new folder, or move those files away)";
  }
  return "";
}

std::string ExportOutput::Prepare() {
  std::error_code ec;
  if (fs::is_directory(dir_, ec)) return "";
  if (!fs::create_directories(dir_, ec) || ec)
    return "cannot make the folder " + dir_.string() + ": " + ec.message();
  // Set only for a folder made here, so that RemoveAll leaves one that was there before.
  made_dir_ = true;
  return "";
}

std::FILE* ExportOutput::Open(const std::string& name, std::string* error) {
  std::string pattern = (dir_ / ("." + name + ".orvdump-XXXXXX")).string();
  // mkstemp fills in the X's in place, so pattern then holds the real name that Commit and
  // RemoveAll need.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot write in " + dir_.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  ::fchmod(fd, 0644);
  File file;
  file.name = name;
  file.temp = pattern;
  file.f = ::fdopen(fd, "w");
  if (!file.f) {
    *error = "cannot write " + pattern + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    return nullptr;
  }
  // The stream uses this buffer until fclose. It is on the heap, so its address holds when the
  // File moves into or within files_.
  file.buffer = std::make_unique<char[]>(kBuffer);
  std::setvbuf(file.f, file.buffer.get(), _IOFBF, kBuffer);
  files_.push_back(std::move(file));
  return files_.back().f;
}

std::string ExportOutput::Commit() {
  std::string error;
  // The loop goes on after an error so that every stream gets closed; the null pointer keeps
  // RemoveAll from closing it again. The data is synced before any final name exists.
  for (File& file : files_) {
    const bool bad = std::ferror(file.f) != 0;
    const int flushed = std::fflush(file.f);
    const int saved = errno;
    const bool synced = ::fsync(::fileno(file.f)) == 0;
    const int closed = std::fclose(file.f);
    file.f = nullptr;
    if (error.empty() && (bad || flushed != 0 || !synced || closed != 0))
      error =
          "cannot write " + (dir_ / file.name).string() + ": " + std::strerror(saved ? saved : EIO);
  }
  if (!error.empty()) {
    RemoveAll();
    return error;
  }
  for (const File& file : files_) {
    const fs::path final_path = dir_ / file.name;
    if (::link(file.temp.c_str(), final_path.c_str()) != 0) {
      error = errno == EEXIST ? final_path.string() +
                                    " appeared while the export was written; "
                                    "it is left as it is and nothing was written"
                              : "cannot name " + final_path.string() + ": " + std::strerror(errno);
      RemoveAll();
      return error;
    }
    // Recorded only after link succeeds, so RemoveAll takes back the names given here and not the
    // file that caused EEXIST.
    named_.push_back(final_path);
  }
  for (const File& file : files_) ::unlink(file.temp.c_str());
  // Syncing the folder makes the new names themselves durable.
  const int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  committed_ = true;
  return "";
}

void ExportOutput::RemoveAll() {
  for (File& file : files_) {
    if (file.f) std::fclose(file.f);
    file.f = nullptr;
    ::unlink(file.temp.c_str());
  }
  for (const fs::path& p : named_) ::unlink(p.c_str());
  named_.clear();
  if (made_dir_) {
    std::error_code ec;
    fs::remove(dir_, ec);  // only when empty
  }
}

}  // namespace orv::dump
