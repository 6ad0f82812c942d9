// This machine's identifier for C++ programs: the lookup the telemetry command makes, in-process.
#pragma once

#include <string>
#include <string_view>

namespace machineid {

// What get() found: the identifier when `failure` is empty, otherwise the reason there is none.
struct Lookup {
  // The trimmed contents of the machine-ID file that was read: never validated, possibly empty.
  std::string id;
  // Empty on success; otherwise "machineid: ", the operation ("open" or "read"), the second
  // file's path and the error, as in "machineid: open /etc/machine-id: no such file or directory".
  std::string failure;
};

// Reads /var/lib/dbus/machine-id, or /etc/machine-id when the first cannot be read for any
// reason, and trims the white space around its contents (see trim). Fails, with `id` empty, when
// neither file can be read; the failure names the second file only. Repeats reads that a signal
// interrupts and opens files for reading only. Throws nothing but std::bad_alloc, should `id` or
// `failure` not fit in memory.
Lookup get();

// Returns the slice of `bytes` between its first and its last character that is not white space
// (the Unicode White_Space property), decoding UTF-8 inward from each end; a byte that does not
// begin a valid UTF-8 character stops the trim at its end. Never fails and never copies.
std::string_view trim(std::string_view bytes);

}  // namespace machineid
