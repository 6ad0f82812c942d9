// SPDX-License-Identifier: MIT
// Why a call gives no result: its error number and where it arose, and the text the user reads.
#pragma once

#include <cstdint>

#include "error_text.h"

namespace machineid::detail {

// How a file writes its identifier: a machine-ID file as 32 hexadecimal digits, the kernel's
// identifier of the boot as a UUID.
enum class Spelling : uint8_t { digits, uuid };

// What went wrong: the system's failure, or what a file of an identifier holds instead of one
// (machineid(3) gives each one's error number, which contents_failure() holds).
enum class Cause : uint8_t {
  open,                      // the file could not be opened: the system's number says why
  read,                      // or read, once open
  empty,                     // no bytes, or an identifier of zeros
  uninitialized,             // the word a system writes before it has an identifier
  misspelled_uninitialized,  // as many bytes as that word, with or without its line feed, but not it
  not_an_identifier,         // anything else
  no_proc,                   // the kernel's file is missing, and /proc is no process file system
  bad_app_id,                // the app ID given is not one
  random_source,             // the kernel's random source failed: the system's number says why
  call,                      // the call itself: an argument it refuses, or no memory for its result
};

// The library's and the command's one failure: its error number, its cause, and the file it
// concerns (none for an app ID that is not one).
struct Failure {
  int number;
  Cause cause;
  const char* path = nullptr;
  Spelling spelling = Spelling::digits;
};

// A failure to open or read the file at `path`, with the system's error number.
constexpr Failure file_failure(Cause cause, const char* path, int number) { return {number, cause, path}; }

// A failure of what the file at `path` holds, or of an app ID, with its cause's own error number.
Failure contents_failure(Cause cause, const char* path, Spelling spelling = Spelling::digits);

// "machineid: " and what went wrong: "machineid: open /etc/machine-id: permission denied",
// "machineid: /etc/machine-id: uninitialized", "machineid: the app ID is neither ...", ...
Text& operator<<(Text& out, const Failure& failure);

// The failure's text without its file, for a caller that names the file apart: "machineid: open:
// permission denied", "machineid: uninitialized", ...
struct WithoutPath {
  const Failure& failure;
};
Text& operator<<(Text& out, WithoutPath failure);

}  // namespace machineid::detail
