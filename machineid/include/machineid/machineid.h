/* SPDX-License-Identifier: MIT */
/* This machine's identifier, for C and C++ programs: read as the telemetry command reads it, or
 * checked as systemd checks it, and the app-specific identifier to send in its place. */
#pragma once

#include <machineid/version.h>
#include <stddef.h> /* NOLINT(modernize-deprecated-headers): C programs include this header too */

/* The library's binary interface is C: plain structures, error numbers and memory that the caller
 * can see. The C++ interface at the end of this header is inline code over it, compiled with the
 * caller's own C++ library, so nothing of C++ crosses into the library, and any C++ library, old
 * ABI or new, links it. Every function may be called from several threads at once. None prints,
 * exits or raises a signal.
 *
 * Error numbers are positive, as errno's are: 0 is success, ENOENT a file that is absent. (Code
 * that tests a result with "< 0" sees no failure at all: test it with "!= 0".)
 *
 * What is kept between calls: machineid_id128() and the app-specific functions keep the first
 * checked identifier that any of them finds, for the life of the process, as systemd's library
 * does; later calls read no file, and a change of /etc/machine-id is seen by the next process. A
 * failure is never kept: a call after one reads the files again, so that a program that waits for
 * a first boot to finish sees the identifier once it is written. machineid_get() keeps nothing
 * and reads the file on every call. */

#ifdef __cplusplus
#define MACHINEID_NOEXCEPT noexcept
extern "C" {
#else
#define MACHINEID_NOEXCEPT
#endif

/* The room that machineid_format_id128() and machineid_format_uuid() fill: 32 digits, or 36 with
 * the dashes, and a NUL byte. */
#define MACHINEID_ID128_TEXT_SIZE 33
#define MACHINEID_UUID_TEXT_SIZE 37

/* What machineid_get() and machineid_app_specific() found. On success `id` holds the identifier's
 * `length` bytes, which may include NUL bytes, followed by one NUL byte more; `failure` is NULL and
 * `error` 0. On failure `id` is NULL and `length` 0; `failure` holds a text such as
 * "machineid: open /etc/machine-id: no such file or directory", and `error` the error number
 * (ENOENT there). The library owns what the pointers point to, until machineid_release(), which
 * needs the fields as the call left them.
 *
 * The layout is fixed for the life of the library's major version 1, whose shared library is
 * libmachineid.so.1: a program built against 1.3 allocates exactly these four fields, and every
 * later 1.x library fills exactly these for it. Should a later version need a field more, it adds
 * it at the end and gives each function that fills the structure a new symbol version that fills
 * the larger layout, while the function of version MACHINEID_1.3 stays beside it and keeps filling
 * these four: programs built before the change keep binding to the old version, and programs built
 * after it to the new one. Never add a field without that. */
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
 * The whole file is read, on every call, whatever its size; a file that holds more than memory
 * can take fails with ENOMEM. A large identifier is handed over in the memory it was read into,
 * so that it takes the file's size and a page. The call blocks while a read does: a FIFO at either
 * path makes it wait for a writer. Reads interrupted by a signal are repeated. Release the result
 * with machineid_release(). */
int machineid_get(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Fills `lookup` with this machine's identifier for the application `app_id`, as 32 lower-case
 * hexadecimal digits: machineid_app_specific_id128() for the app ID written as text.
 *
 * `app_id` is 32 hexadecimal digits or a UUID with dashes, in either case. Returns 0, or the error
 * number that `lookup->error` holds too: EINVAL when `app_id` is NULL or not such an identifier,
 * which is checked before any file is read; the error of machineid_id128() when there is no
 * checked identifier; ENOMEM and EINVAL for `lookup` as machineid_get() gives them. Release the
 * result with machineid_release(). */
int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Frees what machineid_get() or machineid_app_specific() gave `lookup`, and sets every field to NULL
 * or 0, so that a second release does nothing. `lookup` may be NULL. */
void machineid_release(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* This machine's identifier checked exactly as systemd 257's sd_id128_get_machine() checks it,
 * into the 16 bytes at `id`. Returns 0, or an error number with `id` all zeros:
 *   the error of opening or reading /etc/machine-id as it is (EACCES, EISDIR, ENXIO for a socket,
 *   ...);
 *   ENOMEDIUM when the file is empty or its identifier all zeros;
 *   ENOPKG when it reads "uninitialized", as on a system that has not set its identifier yet;
 *   EUCLEAN for anything else that is not 32 hexadecimal digits (in either case) and at most one
 *   line feed (systemd before 257 said EINVAL);
 *   ENOENT when /etc/machine-id does not exist, and /var/lib/dbus/machine-id, checked the same way
 *   in that case only (for systems that run D-Bus without systemd), gives no identifier either;
 *   EINVAL when `id` is NULL.
 *
 * The first identifier found is kept for the life of the process (see the top of this header).
 * Reads at most 34 bytes of a file, so its contents cannot make the call slow or large; a FIFO
 * still makes it wait for a writer. Reads interrupted by a signal are repeated. */
int machineid_id128(unsigned char id[16]) MACHINEID_NOEXCEPT;

/* This machine's identifier for the application `app_id`, into the 16 bytes at `id`: the form of
 * it to send anywhere, as the machine identifier is confidential (machine-id(5)), while this keyed
 * hash of it is stable for the machine and the application but tells nothing of the identifier or
 * of the machine's identifiers for other applications. It is systemd's
 * sd_id128_get_machine_app_specific(): HMAC-SHA256 keyed with the 16 bytes of machineid_id128()
 * over the 16 of `app_id`, whose first 16 bytes are marked as a version-4 UUID.
 *
 * Make an app ID once (with `systemd-id128 new`, say) and keep its 16 bytes in the application's
 * code. Returns 0, or an error number with `id` all zeros: that of machineid_id128(), or EINVAL
 * when either pointer is NULL. Allocates nothing; after the first call it costs the hash alone. */
int machineid_app_specific_id128(const unsigned char app_id[16], unsigned char id[16]) MACHINEID_NOEXCEPT;

/* Writes the 16 bytes at `id` as 32 lower-case hexadecimal digits and a NUL byte into `text`, which
 * has room for MACHINEID_ID128_TEXT_SIZE bytes, and returns `text`; NULL when either is NULL. */
char* machineid_format_id128(const unsigned char id[16], char text[33]) MACHINEID_NOEXCEPT;

/* Writes the 16 bytes at `id` as a UUID, 8-4-4-4-12 lower-case hexadecimal digits with dashes
 * between, and a NUL byte, into `text`, which has room for MACHINEID_UUID_TEXT_SIZE bytes, and
 * returns `text`; NULL when either is NULL. */
char* machineid_format_uuid(const unsigned char id[16], char text[37]) MACHINEID_NOEXCEPT;

/* Parses `text`, 32 hexadecimal digits or a UUID with its four dashes, in either case and nothing
 * more, into the 16 bytes at `id`. Returns 0, or EINVAL with `id` all zeros for anything else, or
 * when `text` is NULL; EINVAL, with nothing written, when `id` is NULL. */
int machineid_parse_id128(const char* text, unsigned char id[16]) MACHINEID_NOEXCEPT;

/* Returns the length of the part of the `length` bytes at `bytes` between its first and its last
 * character that is not white space (the Unicode White_Space property, decoded as UTF-8 inward from
 * each end; a byte that does not begin a valid UTF-8 character stops the trim at its end), and
 * stores where that part begins in `*offset` unless `offset` is NULL. Never fails and copies
 * nothing; `bytes` may be NULL when `length` is 0. */
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) MACHINEID_NOEXCEPT;

/* Returns the version of the library actually linked or loaded, as MACHINEID_VERSION_STRING spells
 * it ("1.4.0"), which may be later than the headers a program was built with. */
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
  // std::errc::no_such_file_or_directory for the failure above. (Initialized, so that a caller's
  // aggregate of the first two alone draws no warning of a missing one.)
  std::error_code error{};  // NOLINT(readability-redundant-member-init)
};

// A 128-bit identifier: its 16 bytes when `error` is empty, otherwise all zeros.
struct Id128 {
  std::array<std::uint8_t, 16> bytes{};
  std::error_code error{};  // NOLINT(readability-redundant-member-init): as in Lookup

  // The identifier as machine-id(5) writes it, 32 lower-case hexadecimal digits; "" on failure.
  [[nodiscard]] std::string hex() const {
    if (error) return {};
    char text[MACHINEID_ID128_TEXT_SIZE];
    return machineid_format_id128(bytes.data(), text);
  }

  // The identifier as a UUID with dashes, in lower case; "" on failure.
  [[nodiscard]] std::string uuid() const {
    if (error) return {};
    char text[MACHINEID_UUID_TEXT_SIZE];
    return machineid_format_uuid(bytes.data(), text);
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

// An Id128 of what a C function wrote, or of its error.
inline Id128 id128_of(const std::array<std::uint8_t, 16>& bytes, int error) noexcept {
  if (error != 0) return {{}, std::error_code(error, std::system_category())};
  return {bytes, {}};
}

}  // namespace interface_detail

// machineid_get() in C++: the command's rule, the trimmed contents of /var/lib/dbus/machine-id or
// else /etc/machine-id, never checked (for a checked identifier, see id128()). Fails, with `id`
// empty, when neither file can be read; the failure names the second file only. Blocks as
// machineid_get() does, and holds a large identifier twice for a moment, as it copies it into the
// string. Throws nothing but std::bad_alloc, should the result not fit in memory.
inline Lookup get() {
  machineid_lookup found{};
  const int error = machineid_get(&found);
  return interface_detail::take(found, error);
}

// machineid_app_specific() in C++: this machine's identifier for the application `app_id`, as 32
// lower-case hexadecimal digits. Fails with EINVAL when `app_id` is neither 32 hexadecimal digits
// nor a UUID, and as id128() does when there is no checked identifier. Throws nothing but
// std::bad_alloc.
inline Lookup app_specific(std::string_view app_id) {
  // The C function takes a NUL-terminated app ID, which is at most 36 characters long when it is
  // one. Anything longer, or holding a NUL, is passed on as "", which fails the same way.
  char text[MACHINEID_UUID_TEXT_SIZE] = {};
  if (app_id.size() < sizeof text && app_id.find('\0') == std::string_view::npos) {
    app_id.copy(text, app_id.size());
  }
  machineid_lookup found{};
  const int error = machineid_app_specific(text, &found);
  return interface_detail::take(found, error);
}

// machineid_app_specific_id128() in C++: this machine's identifier for the application whose app
// ID is the 16 bytes `app_id`, which a constant gives as well as any:
// `constexpr std::array<std::uint8_t, 16> kAppId = {0x8e, 0x5c, ...};`. Fails as id128() does.
inline Id128 app_specific(const std::array<std::uint8_t, 16>& app_id) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_app_specific_id128(app_id.data(), bytes.data());
  return interface_detail::id128_of(bytes, error);
}

// The same for an app ID that parse() gave; EINVAL when it holds parse()'s error.
inline Id128 app_specific(const Id128& app_id) noexcept {
  if (app_id.error) return interface_detail::id128_of({}, EINVAL);
  return app_specific(app_id.bytes);
}

// machineid_id128() in C++: /etc/machine-id checked as systemd checks it, or the D-Bus copy where
// there is no /etc/machine-id; otherwise the error in the system category
// (std::errc::no_such_file_or_directory, ENOMEDIUM, ENOPKG, EUCLEAN, ...).
inline Id128 id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

// machineid_parse_id128() in C++: 32 hexadecimal digits or a UUID, in either case, as an Id128;
// std::errc::invalid_argument for anything else.
inline Id128 parse(std::string_view text) noexcept {
  char copy[MACHINEID_UUID_TEXT_SIZE] = {};
  if (text.size() >= sizeof copy || text.find('\0') != std::string_view::npos) {
    return interface_detail::id128_of({}, EINVAL);
  }
  text.copy(copy, text.size());
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_parse_id128(copy, bytes.data());
  return interface_detail::id128_of(bytes, error);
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
