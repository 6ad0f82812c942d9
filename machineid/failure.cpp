// SPDX-License-Identifier: MIT
// Why a call gives no result: its error number and where it arose, and the text the user reads.
#include "failure.h"

#include <cerrno>
#include <string_view>

namespace machineid::detail {

// Picks the error number from the cause alone. A cause without a case of its own, such as
// bad_app_id, keeps EINVAL; that one is also given a null path by get_app_specific_id().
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

namespace {

// The text, with the file's path where `with_path`.
Text& write(Text& out, const Failure& failure, bool with_path) {
  out << "machineid: ";
  // These causes return before the shared path prefix below. For bad_app_id that matters: its path
  // may be null, from which no string_view can be made.
  switch (failure.cause) {
    case Cause::open:
    case Cause::read:
      out << (failure.cause == Cause::open ? "open" : "read");
      if (with_path) out << " " << std::string_view(failure.path);
      // With ENOENT this reads "machineid: open PATH: no such file or directory", or "machineid:
      // open: ..." without the path.
      return out << ": " << ErrorNumber{failure.number};
    case Cause::bad_app_id:
      return out << "the app ID is neither 32 hexadecimal digits nor a UUID";
    case Cause::random_source:
      return out << "the kernel's random source: " << ErrorNumber{failure.number};
    case Cause::call:
      return out << ErrorNumber{failure.number};
    default:
      break;
  }
  // Whatever gets this far needs a non-null path when `with_path` is set.
  if (with_path) out << std::string_view(failure.path) << ": ";
  // Any spelling other than digits is worded as the boot identifier.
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

}  // namespace

Text& operator<<(Text& out, const Failure& failure) { return write(out, failure, true); }

Text& operator<<(Text& out, WithoutPath failure) { return write(out, failure.failure, false); }

}  // namespace machineid::detail
