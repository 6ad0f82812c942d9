/* SPDX-License-Identifier: MIT */
/* This machine's identifier, read as the telemetry command reads it, for C and C++ programs. */
#pragma once

#include <machineid/version.h>
#include <stddef.h> /* NOLINT(modernize-deprecated-headers): C programs include this header too */

#if defined(__GNUC__)
#define MACHINEID_API __attribute__((visibility("default")))
#else
#define MACHINEID_API
#endif
#ifdef __cplusplus
#define MACHINEID_NOEXCEPT noexcept
extern "C" {
#else
#define MACHINEID_NOEXCEPT
#endif

/* What machineid_get() found. On success `id` holds the identifier's `length` bytes, which may
 * include NUL bytes, followed by one NUL byte more; `failure` is NULL and `error` 0. On failure
 * `id` is NULL and `length` 0; `failure` holds a text such as
 * "machineid: open /etc/machine-id: no such file or directory", and `error` the error number
 * (ENOENT there). Only machineid_release() frees what the fields point to. */
struct machineid_lookup {
  const char* id;
  size_t length;
  const char* failure;
  int error;
};

/* Looks the identifier up as machineid::get() does and fills `lookup`, whose earlier contents are
 * overwritten, not freed. Returns 0, or the error number that `lookup->error` holds too: the one
 * of the second file's failure; ENOMEM, with the failure "machineid: cannot allocate memory", when
 * there is no memory for the result (nothing is then left to free, and nothing leaks); EINVAL when
 * `lookup` is NULL. Safe to call from several threads at once. */
MACHINEID_API int machineid_get(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Fills `lookup` as machineid_get() does, but with this machine's identifier for the application
 * `app_id` instead of the machine identifier itself: see machineid::app_specific(). On success
 * `id` holds 32 lower-case hexadecimal digits. Fails as machineid_get() does when no machine
 * identifier can be read, and with EINVAL when it or `app_id` (which may be NULL) is not 128 bits
 * in hexadecimal. Released with machineid_release(). */
MACHINEID_API int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Frees what machineid_get() or machineid_app_specific() gave `lookup`, and sets every field to NULL or 0, so that a
 * second release does nothing. `lookup` may be NULL. */
MACHINEID_API void machineid_release(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"

#if __cplusplus < 201703L
#error "The C++ interface of <machineid/machineid.h> needs C++17 or later; C programs may include it as C11."
#endif

#include <string>
#include <string_view>
#include <system_error>

namespace machineid {

// What get() found: the identifier when `failure` is empty, otherwise the reason there is none.
struct Lookup {
  // The trimmed contents of the machine-ID file that was read: never validated, possibly empty.
  std::string id;
  // Empty on success; otherwise "machineid: ", the operation ("open" or "read"), the second
  // file's path and the error, as in "machineid: open /etc/machine-id: no such file or directory".
  std::string failure;
  // Empty on success; otherwise the error number of the second file's failure, in the system
  // category: std::errc::no_such_file_or_directory for the failure above.
  std::error_code error{};
};

// Reads /var/lib/dbus/machine-id, or /etc/machine-id when the first cannot be read for any
// reason, and trims the white space around its contents (see trim). Fails, with `id` empty, when
// neither file can be read; the failure names the second file only. Repeats reads that a signal
// interrupts and opens files for reading only. Throws nothing but std::bad_alloc, should `id` or
// `failure` not fit in memory.
MACHINEID_API Lookup get();

// Returns this machine's identifier for one application, the form of it to send anywhere: the
// machine identifier is confidential (machine-id(5)), and a keyed hash of it with a fixed key of
// the application's own, `app_id`, is stable for the machine and the application but tells
// nothing of the identifier or of the same machine's identifiers for other applications. The
// same as systemd's sd_id128_get_machine_app_specific() and systemd-id128 --app-specific:
// HMAC-SHA256 keyed with the 16 bytes of the machine identifier over the 16 of `app_id`, whose
// first 16 bytes, marked as a version-4 UUID, are `id` as 32 lower-case hexadecimal digits.
// `app_id` is 32 hexadecimal digits or a UUID with dashes, in either case; make one once, with
// `systemd-id128 new` for one, and keep it in the application's code.
//
// Fails as get() does when no identifier can be read (and with the same texts), and with the
// error EINVAL when the machine identifier is not 32 hexadecimal digits, or `app_id` neither that
// nor a UUID; `app_id` is checked before any file is read. Throws nothing but std::bad_alloc.
MACHINEID_API Lookup app_specific(std::string_view app_id);

// Returns the slice of `bytes` between its first and its last character that is not white space
// (the Unicode White_Space property), decoding UTF-8 inward from each end; a byte that does not
// begin a valid UTF-8 character stops the trim at its end. Never fails and never copies.
MACHINEID_API std::string_view trim(std::string_view bytes) noexcept;

}  // namespace machineid

#endif  // __cplusplus
