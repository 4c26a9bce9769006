/*
 * Reads the old files on a background thread and hands the result over once, or reads them again
 * on the caller's thread. The constructor stamps the folder before the thread starts, so a change
 * made during the reading shows up when Take compares stamps. Read leaves a result or an exception
 * in the members, and Take joins the thread before it looks at them, which is why they need no
 * lock.
 */
#include "convert/reconcile/old_side_reader.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/dos/host_files.h"
#include "platform/host/files.h"

namespace orv::reconcile {

namespace fs = std::filesystem;

FolderStamp StampOf(const fs::path& dir) {
  FolderStamp stamp;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    FolderStamp::Entry e;
    e.name = it->path().filename().string();
    const host::PathStatus st = host::StatusOf(it->path(), true);
    if (st.kind != host::PathKind::kMissing) {
      e.device = st.device;
      e.inode = st.inode;
      e.size = static_cast<std::int64_t>(st.size);
      e.modified_ns = st.modified_ns;
    }
    stamp.entries.push_back(std::move(e));
  }
  stamp.listed = !ec;
  // Directory order is unspecified; without sorting, two stamps of an unchanged folder could
  // differ.
  std::sort(
      stamp.entries.begin(), stamp.entries.end(),
      [](const FolderStamp::Entry& a, const FolderStamp::Entry& b) { return a.name < b.name; });
  return stamp;
}

OldSideReader::OldSideReader(fs::path old_dir, std::string set_name)
    : old_dir_(std::move(old_dir)), set_name_(std::move(set_name)), stamp_(StampOf(old_dir_)) {
  // Must come before the thread is made, because a new thread inherits its creator's signal mask.
  const host::OutsideSignalsBlocked blocked;
  try {
    thread_ = std::jthread([this](std::stop_token stop) { Read(std::move(stop)); });
  } catch (const std::exception&) {
    // No thread (or no memory for one) to be had: Take reads the old side itself.
  }
}

OldSideReader::~OldSideReader() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void OldSideReader::Read(std::stop_token stop) {
  try {
    read_ = ReadOldSide(old_dir_, set_name_, stop);
    // A stopped reading may be incomplete, so it is dropped.
    if (stop.stop_requested()) read_.reset();
  } catch (...) {
    read_.reset();
    failure_ = std::current_exception();
  }
}

OldSide OldSideReader::Take() {
  if (thread_.joinable()) thread_.join();
  if (read_ && !failure_ && StampOf(old_dir_) == stamp_) {
    used_ahead_ = true;
    OldSide old = std::move(*read_);
    read_.reset();
    return old;
  }
  // Read here, as a reconciliation without a reading ahead does; what failed there
  // fails here the same way.
  read_.reset();
  used_ahead_ = false;
  return ReadOldSide(old_dir_, set_name_);
}

}  // namespace orv::reconcile
