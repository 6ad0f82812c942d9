// SPDX-License-Identifier: MIT
// Why a call gives no result: its error number and where it arose, and the text the user reads.
#include "failure.h"

#include <cerrno>
#include <string_view>

namespace machineid::detail {

Failure contents_failure(Cause cause, const char* path, Spelling spelling) {
  int number = EINVAL;
  switch (cause) {
    case Cause::empty:
      number = ENOMEDIUM;
      break;
    case Cause::uninitialized:
      number = ENOPKG;
      break;
    case Cause::not_an_identifier:
      number = EUCLEAN;
      break;
    case Cause::no_proc:
      number = ENOSYS;
      break;
    default:
      break;
  }
  return {number, cause, path, spelling};
}

Text& operator<<(Text& out, const Failure& failure) {
  out << "machineid: ";
  switch (failure.cause) {
    case Cause::open:
    case Cause::read:
      return out << (failure.cause == Cause::open ? "open " : "read ") << std::string_view(failure.path) << ": "
                 << ErrorNumber{failure.number};
    case Cause::bad_app_id:
      return out << "the app ID is neither 32 hexadecimal digits nor a UUID";
    default:
      break;
  }
  out << std::string_view(failure.path) << ": ";
  const std::string_view what = failure.spelling == Spelling::digits ? "machine identifier" : "boot identifier";
  switch (failure.cause) {
    case Cause::empty:
      return out << "no " << what << " (empty or all zeros)";
    case Cause::uninitialized:
      return out << "uninitialized";
    case Cause::no_proc:
      return out << "missing, as no process file system is mounted at /proc";
    default:
      return out << "not a " << what;
  }
}

}  // namespace machineid::detail
