/* SPDX-License-Identifier: MIT */
/* This machine's identifier, for C and C++ programs: read as the telemetry command reads it, or
 * checked as systemd checks it, and the app-specific identifier to send in its place. */
#pragma once

#include <machineid/version.h>
#include <stddef.h> /* NOLINT(modernize-deprecated-headers): C programs include this header too */

/* The library's binary interface is C: plain structures, error numbers and memory that the caller
 * can see. The C++ interface at the end of this header is inline code over it, compiled with the
 * caller's own C++ library, so nothing of C++ crosses into the library, and any C++ library, old
 * ABI or new, links it. Every function may be called from several threads at once: none keeps
 * state between calls. None prints, exits or raises a signal. */

#ifdef __cplusplus
#define MACHINEID_NOEXCEPT noexcept
extern "C" {
#else
#define MACHINEID_NOEXCEPT
#endif

/* What machineid_get() and machineid_app_specific() found. On success `id` holds the identifier's
 * `length` bytes, which may include NUL bytes, followed by one NUL byte more; `failure` is NULL and
 * `error` 0. On failure `id` is NULL and `length` 0; `failure` holds a text such as
 * "machineid: open /etc/machine-id: no such file or directory", and `error` the error number
 * (ENOENT there). The library owns what the pointers point to, until machineid_release().
 *
 * The layout is fixed for the life of the library's major version 1, whose shared library is
 * libmachineid.so.1: a program built against 1.3 allocates exactly these four fields, and every
 * later 1.x library fills exactly these for it. Should a later version need a field more, it adds
 * it at the end and gives each function that fills the structure a new symbol version
 * (MACHINEID_1.4, say) that fills the larger layout, while the function of version MACHINEID_1.3
 * stays beside it and keeps filling these four: programs built before the change keep binding to
 * the old version, and programs built after it to the new one. Never add a field without that. */
struct machineid_lookup {
  const char* id;
  size_t length;
  const char* failure;
  int error;
};

/* Reads the machine identifier as the telemetry command does: the trimmed contents of
 * /var/lib/dbus/machine-id, or of /etc/machine-id when the first cannot be read for any reason.
 * The contents are never checked, and may be empty: for an identifier checked as systemd checks
 * it, call machineid_id128().
 *
 * Fills `lookup`, whose earlier contents are overwritten, not freed. Returns 0, or the error number
 * that `lookup->error` holds too: the one of the second file's failure (the first file's is
 * dropped); ENOMEM, with the failure "machineid: cannot allocate memory", when there is no memory
 * for the result (nothing is then left to free); EINVAL when `lookup` is NULL, which is then left
 * alone. White space is the Unicode White_Space set, decoded as UTF-8 from each end
 * (machineid_trim()).
 *
 * The whole file is read, whatever its size; a file that holds more than memory can take fails
 * with ENOMEM. The call blocks while a read does: a FIFO at either path makes it wait for a writer.
 * Reads interrupted by a signal are repeated. Release the result with machineid_release(). */
int machineid_get(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Fills `lookup` with this machine's identifier for the application `app_id`, the form of it to
 * send anywhere: the machine identifier is confidential (machine-id(5)), while this keyed hash of
 * it is stable for the machine and the application but tells nothing of the identifier or of the
 * machine's identifiers for other applications. It is systemd's
 * sd_id128_get_machine_app_specific() and `systemd-id128 machine-id --app-specific=`: HMAC-SHA256
 * keyed with the 16 bytes of machineid_id128() over the 16 of `app_id`, whose first 16 bytes,
 * marked as a version-4 UUID, are `id` as 32 lower-case hexadecimal digits.
 *
 * `app_id` is 32 hexadecimal digits or a UUID with dashes, in either case; make one once (with
 * `systemd-id128 new`, say) and keep it in the application's code. Returns 0, or the error number
 * that `lookup->error` holds too: EINVAL when `app_id` is NULL or not such an identifier, which is
 * checked before any file is read; the error of machineid_id128() when there is no checked identifier
 * (ENOMEDIUM for an all-zero one, which systemd refuses too); ENOMEM and EINVAL for `lookup` as
 * machineid_get() gives them. Blocks and releases as machineid_get() does. */
int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Frees what machineid_get() or machineid_app_specific() gave `lookup`, and sets every field to NULL
 * or 0, so that a second release does nothing. `lookup` may be NULL. */
void machineid_release(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Reads this machine's identifier and checks it, exactly as systemd's sd_id128_get_machine() and
 * `systemd-id128 machine-id` do, into the 16 bytes at `id`. Returns 0, or an error number with
 * `id` all zeros:
 *   the error of opening or reading the file (ENOENT when it is absent, EACCES, EISDIR, ...);
 *   ENOMEDIUM when the file is empty or its identifier all zeros;
 *   ENOPKG when it reads "uninitialized", as on a system that has not set its identifier yet;
 *   EINVAL for anything else that is not 32 hexadecimal digits (in either case) and at most one
 *   line feed, and when `id` is NULL.
 * The source is /etc/machine-id. Only when that yields no identifier is /var/lib/dbus/machine-id
 * tried, checked the same way; when both fail, the error is that of /etc/machine-id.
 *
 * Reads at most 34 bytes of each file, so its contents cannot make the call slow or large; a FIFO
 * still makes it wait for a writer. Reads interrupted by a signal are repeated. */
int machineid_id128(unsigned char id[16]) MACHINEID_NOEXCEPT;

/* Returns the length of the part of the `length` bytes at `bytes` between its first and its last
 * character that is not white space (the Unicode White_Space property, decoded as UTF-8 inward from
 * each end; a byte that does not begin a valid UTF-8 character stops the trim at its end), and
 * stores where that part begins in `*offset` unless `offset` is NULL. Never fails and copies
 * nothing; `bytes` may be NULL when `length` is 0. */
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) MACHINEID_NOEXCEPT;

/* Returns the version of the library actually linked or loaded, as MACHINEID_VERSION_STRING spells
 * it ("1.3.0"), which may be later than the headers a program was built with. */
const char* machineid_version(void) MACHINEID_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"

#if __cplusplus < 201703L
#error "The C++ interface of <machineid/machineid.h> needs C++17 or later; C programs may include it as C11."
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace machineid {

// What get() or app_specific() found: the identifier when `failure` is empty, otherwise the reason
// there is none.
struct Lookup {
  // The identifier: for get(), the trimmed contents of the machine-ID file that was read, never
  // checked and possibly empty; for app_specific(), 32 lower-case hexadecimal digits.
  std::string id;
  // Empty on success; otherwise a text such as
  // "machineid: open /etc/machine-id: no such file or directory".
  std::string failure;
  // Empty on success; otherwise the error number, in the system category:
  // std::errc::no_such_file_or_directory for the failure above.
  std::error_code error{};
};

// The identifier as id128() checked it: its 16 bytes when `error` is empty, otherwise all zeros.
struct Id128 {
  std::array<std::uint8_t, 16> bytes{};
  std::error_code error{};

  // The identifier as machine-id(5) writes it, 32 lower-case hexadecimal digits; "" on failure.
  [[nodiscard]] std::string hex() const {
    if (error) return {};
    constexpr const char* kDigits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
      text += kDigits[byte >> 4U];
      text += kDigits[byte & 0x0FU];
    }
    return text;
  }
};

namespace interface_detail {

// Turns what a C function filled into a Lookup, and releases it, also when a copy throws.
inline Lookup take(machineid_lookup& found, int error) {
  class Release {
   public:
    explicit Release(machineid_lookup& lookup) noexcept : lookup_(lookup) {}
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() { machineid_release(&lookup_); }

   private:
    machineid_lookup& lookup_;
  } release(found);
  if (error == 0) return {std::string(found.id, found.length), {}, {}};
#if defined(__cpp_exceptions)
  // The library had no memory for the result: in C++ that is std::bad_alloc.
  if (error == ENOMEM && std::strcmp(found.failure, "machineid: cannot allocate memory") == 0) throw std::bad_alloc();
#endif
  return {{}, found.failure, std::error_code(error, std::system_category())};
}

}  // namespace interface_detail

// machineid_get() in C++: the command's rule, the trimmed contents of /var/lib/dbus/machine-id or
// else /etc/machine-id, never checked (for a checked identifier, see id128()). Fails, with `id`
// empty, when neither file can be read; the failure names the second file only. Blocks as
// machineid_get() does. Throws nothing but std::bad_alloc, should the result not fit in memory.
inline Lookup get() {
  machineid_lookup found{};
  const int error = machineid_get(&found);
  return interface_detail::take(found, error);
}

// machineid_app_specific() in C++: this machine's identifier for the application `app_id`, the
// form of it to send anywhere, as systemd derives it from the checked identifier. Fails with
// EINVAL when `app_id` is neither 32 hexadecimal digits nor a UUID, and as id128() does when there
// is no checked identifier. Throws nothing but std::bad_alloc.
inline Lookup app_specific(std::string_view app_id) {
  // The C function takes a NUL-terminated app ID, which is at most 36 characters long when it is
  // one. Anything longer, or holding a NUL, is passed on as "", which fails the same way.
  char text[37] = {};
  if (app_id.size() < sizeof text && app_id.find('\0') == std::string_view::npos) {
    app_id.copy(text, app_id.size());
  }
  machineid_lookup found{};
  const int error = machineid_app_specific(text, &found);
  return interface_detail::take(found, error);
}

// machineid_id128() in C++: the identifier of /etc/machine-id, or else of /var/lib/dbus/machine-id,
// checked as systemd checks it, or the error of /etc/machine-id in the system category
// (std::errc::no_such_file_or_directory when it is absent, ENOMEDIUM, ENOPKG or
// std::errc::invalid_argument for contents that are not an identifier).
inline Id128 id128() noexcept {
  Id128 checked;
  if (const int error = machineid_id128(checked.bytes.data()); error != 0) {
    checked.error = std::error_code(error, std::system_category());
  }
  return checked;
}

// machineid_trim() in C++: the slice of `bytes` between its first and its last character that is
// not white space. Never fails and never copies.
inline std::string_view trim(std::string_view bytes) noexcept {
  size_t offset = 0;
  const size_t length = machineid_trim(bytes.data(), bytes.size(), &offset);
  return {bytes.data() + offset, length};
}

}  // namespace machineid

#endif  // __cplusplus
