/*
 * Turns the errno of a failed host call into a DOS result through a single switch; only a
 * read-only file system also yields a critical-error code, and errno 0 alone gives code 0.
 */
#include "platform/dos/errors.h"

#include <cerrno>

namespace orv {

DosError DosErrorOf(int e, bool writing) {
  switch (e) {
    case 0:
      return {};
    case ENOENT:
      return {doserr::kFileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return {doserr::kPathNotFound};
    case EMFILE:
    case ENFILE:
      return {doserr::kTooManyOpenFiles};
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return {doserr::kAccessDenied};
    case EBADF:
      return {doserr::kInvalidHandle};
    case ENOMEM:
      return {doserr::kNotEnoughMemory};
    case EXDEV:
      return {doserr::kNotSameDevice};
    case EROFS:
      return {doserr::kWriteProtect, critical::kWriteProtect};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return {doserr::kDiskWriteError};
    // An I/O error names no direction, so the caller's flag decides: 101 for a failed write, 100
    // otherwise.
    case EIO:
      return {writing ? doserr::kDiskWriteError : doserr::kDiskReadError};
    default:
      return {writing ? doserr::kDiskWriteError : doserr::kAccessDenied};
  }
}

}  // namespace orv
