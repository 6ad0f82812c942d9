/* SPDX-License-Identifier: MIT */
/* This machine's identifier, for C and C++ programs: read as the telemetry command reads it, or
 * checked as systemd checks it; the identifier of this boot; and the app-specific identifiers to send
 * in their place. */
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
 * What is kept between calls: machineid_id128() and the app-specific functions of the machine keep
 * the first checked identifier that any of them finds, for the life of the process, as systemd's
 * library does; later calls read no file, and a change of /etc/machine-id is seen by the next
 * process. So do the functions of the boot with its identifier. A failure is never kept: a call
 * after one reads the file again, so that a program that waits for a first boot to finish sees the
 * identifier once it is written. machineid_get() keeps nothing and reads the file on every call. */

/* What lets a compiler catch the mistakes it can see: a result that tells of a failure and is
 * dropped (MACHINEID_CHECK, with GCC and clang), and in C a buffer shorter than the call reads or
 * writes ("id[MACHINEID_AT_LEAST 16]", C's "id[static 16]", which C++ has no words for). Such a
 * parameter may not be NULL in C; the functions still refuse a NULL with EINVAL. */
#if defined(__GNUC__) || defined(__clang__)
#define MACHINEID_CHECK __attribute__((warn_unused_result))
#else
#define MACHINEID_CHECK
#endif
#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define MACHINEID_AT_LEAST static
#else
#define MACHINEID_AT_LEAST
#endif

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
MACHINEID_CHECK int machineid_get(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Fills `lookup` with this machine's identifier for the application `app_id`, as 32 lower-case
 * hexadecimal digits: machineid_app_specific_id128() for the app ID written as text.
 *
 * `app_id` is 32 hexadecimal digits or a UUID with dashes, in either case. Returns 0, or the error
 * number that `lookup->error` holds too: EINVAL when `app_id` is NULL or not such an identifier,
 * which is checked before any file is read; the error of machineid_id128() when there is no
 * checked identifier; ENOMEM and EINVAL for `lookup` as machineid_get() gives them. Release the
 * result with machineid_release(). */
MACHINEID_CHECK int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Frees what machineid_get() or machineid_app_specific() gave `lookup`, and sets every field to NULL
 * or 0, so that a second release does nothing. `lookup` may be NULL. */
void machineid_release(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* This machine's identifier checked exactly as systemd 257's sd_id128_get_machine() checks it,
 * into the 16 bytes at `id`. Returns 0, or an error number with `id` all zeros:
 *   the error of opening or reading /etc/machine-id as it is (EACCES, EISDIR, ENXIO for a socket,
 *   ...);
 *   ENOMEDIUM when the file is empty or its identifier all zeros;
 *   ENOPKG when it reads "uninitialized", as on a system that has not set its identifier yet;
 *   EINVAL when it holds 13 or 14 bytes that are not that word and at most one line feed (as
 *   systemd 257 says of contents of that size);
 *   EUCLEAN for anything else that is not 32 hexadecimal digits (in either case) and at most one
 *   line feed (systemd before 257 said EINVAL);
 *   ENOENT when opening /etc/machine-id finds no file (it is absent, a link that leads nowhere, or
 *   under a folder that is), and /var/lib/dbus/machine-id, checked the same way in that case only
 *   (for systems that run D-Bus without systemd), gives no identifier either;
 *   EINVAL when `id` is NULL.
 *
 * The first identifier found is kept for the life of the process (see the top of this header).
 * Reads at most 34 bytes of a file, so its contents cannot make the call slow or large; a FIFO
 * still makes it wait for a writer. Reads interrupted by a signal are repeated. */
MACHINEID_CHECK int machineid_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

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
MACHINEID_CHECK int machineid_app_specific_id128(const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                 unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* The identifier of this boot, which the kernel makes anew at each boot and gives as a UUID in
 * /proc/sys/kernel/random/boot_id, into the 16 bytes at `id`: systemd's sd_id128_get_boot(). It
 * tells one boot of the machine from the others, so that a program can tell a restart from a
 * reboot. Returns 0, or an error number with `id` all zeros:
 *   the error of opening or reading the file as it is (EACCES, EISDIR, ...);
 *   ENOSYS when the file is missing and no process file system is mounted at /proc, as early in a
 *   boot or in a bare container (systemd before 257 said ENOENT);
 *   ENOMEDIUM when the file is empty or its identifier all zeros (systemd before 257 gave the
 *   zeros);
 *   ENOPKG when it reads "uninitialized", and EINVAL for 13 or 14 bytes that are not that word,
 *   as for machineid_id128();
 *   EUCLEAN for anything else that is not a UUID (in either case) and at most one line feed
 *   (systemd before 257 said EINVAL);
 *   EINVAL when `id` is NULL.
 * The first identifier found is kept for the life of the process, as it stays the same until the
 * machine boots again. */
MACHINEID_CHECK int machineid_boot_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* This boot's identifier for the application `app_id`, into the 16 bytes at `id`: systemd's
 * sd_id128_get_boot_app_specific(), the keyed hash of machineid_boot_id128() as
 * machineid_app_specific_id128() is of the machine's. Returns 0, or an error number with `id` all
 * zeros: that of machineid_boot_id128(), or EINVAL when either pointer is NULL. */
MACHINEID_CHECK int machineid_boot_app_specific_id128(const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                      unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* Returns 1 when the 16 bytes at `a` and at `b` are the same identifier, 0 otherwise (two NULLs are
 * the same): sd_id128_equal(). */
MACHINEID_CHECK int machineid_id128_equal(const unsigned char a[MACHINEID_AT_LEAST 16],
                                          const unsigned char b[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* Returns 1 when the 16 bytes at `id` are all zeros, the null identifier, which no machine and no
 * boot has (or when `id` is NULL), 0 otherwise: sd_id128_is_null(). */
MACHINEID_CHECK int machineid_id128_is_null(const unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* Writes a new random identifier into the 16 bytes at `id`, marked as a version-4 UUID of the
 * variant of RFC 4122, as sd_id128_randomize() makes one: for a nonce of an installation, say. The
 * bytes come from the kernel's random source (getrandom(2)), which early in a boot may make the
 * call wait until it is ready, and from nothing else. Returns 0, or an error number with `id` all
 * zeros: ENOSYS where the kernel has no such source (before Linux 3.17, or behind a filter of
 * system calls), as there is no weaker one to fall back to; EINVAL when `id` is NULL. */
MACHINEID_CHECK int machineid_random_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* Writes the 16 bytes at `id` as 32 lower-case hexadecimal digits and a NUL byte into `text`, which
 * has room for MACHINEID_ID128_TEXT_SIZE bytes, and returns `text`; NULL when either is NULL. */
char* machineid_format_id128(const unsigned char id[MACHINEID_AT_LEAST 16],
                             char text[MACHINEID_AT_LEAST 33]) MACHINEID_NOEXCEPT;

/* Writes the 16 bytes at `id` as a UUID, 8-4-4-4-12 lower-case hexadecimal digits with dashes
 * between, and a NUL byte, into `text`, which has room for MACHINEID_UUID_TEXT_SIZE bytes, and
 * returns `text`; NULL when either is NULL. */
char* machineid_format_uuid(const unsigned char id[MACHINEID_AT_LEAST 16],
                            char text[MACHINEID_AT_LEAST 37]) MACHINEID_NOEXCEPT;

/* Parses `text`, 32 hexadecimal digits or a UUID with its four dashes, in either case and nothing
 * more, into the 16 bytes at `id`. Returns 0, or EINVAL with `id` all zeros for anything else, or
 * when `text` is NULL; EINVAL, with nothing written, when `id` is NULL. */
MACHINEID_CHECK int machineid_parse_id128(const char* text, unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* Returns the length of the part of the `length` bytes at `bytes` between its first and its last
 * character that is not white space (the Unicode White_Space property, decoded as UTF-8 inward from
 * each end; a byte that does not begin a valid UTF-8 character stops the trim at its end), and
 * stores where that part begins in `*offset` unless `offset` is NULL. Never fails and copies
 * nothing; `bytes` may be NULL when `length` is 0. */
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) MACHINEID_NOEXCEPT;

/* Returns the version of the library actually linked or loaded, as MACHINEID_VERSION_STRING spells
 * it ("1.5.0"), which may be later than the headers a program was built with. */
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
#include <functional>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace machineid {

// Success or the error number of a failure, in the system category: what an Id128 carries beside
// its bytes. A literal type, so that an Id128 is one; it reads as std::error_code does, and turns
// into one.
class Error {
 public:
  constexpr Error() noexcept = default;
  constexpr explicit Error(int number) noexcept : number_(number) {}
  // As 1.4's Id128 held its failure.
  Error(const std::error_code& code) noexcept : number_(code.value()) {}  // NOLINT(google-explicit-constructor)

  // The error number; 0 for success.
  [[nodiscard]] constexpr int value() const noexcept { return number_; }
  // True for a failure.
  constexpr explicit operator bool() const noexcept { return number_ != 0; }
  [[nodiscard]] std::error_code code() const noexcept {
    return number_ != 0 ? std::error_code(number_, std::system_category()) : std::error_code();
  }
  operator std::error_code() const noexcept { return code(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] const std::error_category& category() const noexcept { return code().category(); }
  [[nodiscard]] std::string message() const { return code().message(); }

  friend constexpr bool operator==(Error a, Error b) noexcept { return a.number_ == b.number_; }
  friend constexpr bool operator!=(Error a, Error b) noexcept { return a.number_ != b.number_; }
  friend bool operator==(Error a, std::errc b) noexcept { return a.code() == b; }
  friend bool operator!=(Error a, std::errc b) noexcept { return a.code() != b; }
  friend bool operator==(std::errc a, Error b) noexcept { return b.code() == a; }
  friend bool operator!=(std::errc a, Error b) noexcept { return b.code() != a; }

 private:
  int number_ = 0;
};

// A 128-bit identifier: its 16 bytes, or all zeros and the error of the call that gave none. A
// value, usable at compile time: compared, ordered, hashed (std::hash) and printed as 32 digits,
// or as "(no identifier: MESSAGE)" for a failure.
class Id128 {
 public:
  constexpr Id128() noexcept = default;
  // The identifier of these bytes, or a failure: 1.4's aggregate of the two.
  constexpr Id128(const std::array<std::uint8_t, 16>& bytes_of, Error error_of = Error()) noexcept  // NOLINT
      : bytes(bytes_of), error(error_of) {}

  // True for an identifier, false for a failure: the test of success that Lookup answers too.
  constexpr explicit operator bool() const noexcept { return !error; }
  [[nodiscard]] constexpr bool ok() const noexcept { return !error; }
  // True for the null identifier, all zeros, which no machine and no boot has.
  [[nodiscard]] constexpr bool is_null() const noexcept {
    // (A loop, as C++17's std::all_of() is not constexpr.)
    for (const std::uint8_t byte : bytes) {  // NOLINT(readability-use-anyofallof)
      if (byte != 0) return false;
    }
    return true;
  }

  // The identifier as machine-id(5) writes it, 32 lower-case hexadecimal digits; "" for a failure,
  // which has none to give: test the Id128 first.
  [[nodiscard]] std::string hex() const {
    if (error) return {};
    char text[MACHINEID_ID128_TEXT_SIZE];
    return machineid_format_id128(bytes.data(), text);
  }

  // The identifier as a UUID with dashes, in lower case; "" for a failure.
  [[nodiscard]] std::string uuid() const {
    if (error) return {};
    char text[MACHINEID_UUID_TEXT_SIZE];
    return machineid_format_uuid(bytes.data(), text);
  }

  // Equal when both bytes and error are; ordered by the bytes, then by the error.
  friend constexpr bool operator==(const Id128& a, const Id128& b) noexcept { return compare(a, b) == 0; }
  friend constexpr bool operator!=(const Id128& a, const Id128& b) noexcept { return compare(a, b) != 0; }
  friend constexpr bool operator<(const Id128& a, const Id128& b) noexcept { return compare(a, b) < 0; }
  friend constexpr bool operator>(const Id128& a, const Id128& b) noexcept { return compare(a, b) > 0; }
  friend constexpr bool operator<=(const Id128& a, const Id128& b) noexcept { return compare(a, b) <= 0; }
  friend constexpr bool operator>=(const Id128& a, const Id128& b) noexcept { return compare(a, b) >= 0; }

  template <class Char, class Traits>
  friend std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& out, const Id128& id) {
    const std::string text = id ? id.hex() : "(no identifier: " + id.error.message() + ")";
    for (const char c : text) out << out.widen(c);
    return out;
  }

  std::array<std::uint8_t, 16> bytes{};
  Error error;

 private:
  static constexpr int compare(const Id128& a, const Id128& b) noexcept {
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
      if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
    }
    if (a.error.value() != b.error.value()) return a.error.value() < b.error.value() ? -1 : 1;
    return 0;
  }
};

// What get() or app_specific(text) found: the identifier when `failure` is empty, otherwise the
// reason there is none.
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

  // True when an identifier was found, as for an Id128.
  explicit operator bool() const noexcept { return !error; }
  [[nodiscard]] bool ok() const noexcept { return !error; }
};

namespace interface_detail {

// The value of each byte as a hexadecimal digit, in either case; 0xFF for a byte that is none.
struct DigitValues {
  std::uint8_t of[256];
};
constexpr DigitValues digit_values() noexcept {
  DigitValues values{};
  for (int c = 0; c < 256; ++c) {
    values.of[c] = 0xFF;
    if (c >= '0' && c <= '9') values.of[c] = static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') values.of[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') values.of[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return values;
}
inline constexpr DigitValues kDigitValues = digit_values();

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
  if (error != 0) return {{}, Error(error)};
  return {bytes, {}};
}

}  // namespace interface_detail

// machineid_parse_id128() in C++, at compile time as at run time: 32 hexadecimal digits or a UUID,
// in either case, as an Id128; std::errc::invalid_argument for anything else. A constant app ID:
// `constexpr machineid::Id128 kAppId = machineid::parse("8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718");`
// with `static_assert(kAppId);`, which fails to compile for a text that is none.
[[nodiscard]] constexpr Id128 parse(std::string_view text) noexcept {
  const bool uuid = text.size() == MACHINEID_UUID_TEXT_SIZE - 1;
  if (!uuid && text.size() != MACHINEID_ID128_TEXT_SIZE - 1) return {{}, Error(EINVAL)};
  std::array<std::uint8_t, 16> bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A UUID's dashes come before its bytes 4, 6, 8 and 10.
    if (uuid && ((0x550U >> i) & 1U) != 0) {
      if (text[at] != '-') return {{}, Error(EINVAL)};
      ++at;
    }
    const std::uint8_t high = interface_detail::kDigitValues.of[static_cast<unsigned char>(text[at])];
    const std::uint8_t low = interface_detail::kDigitValues.of[static_cast<unsigned char>(text[at + 1])];
    if ((high | low) > 0x0F) return {{}, Error(EINVAL)};
    bytes[i] = static_cast<std::uint8_t>(high << 4U | low);
    at += 2;
  }
  return {bytes, {}};
}

// machineid_get() in C++: the command's rule, the trimmed contents of /var/lib/dbus/machine-id or
// else /etc/machine-id, never checked (for a checked identifier, see id128()). Fails, with `id`
// empty, when neither file can be read; the failure names the second file only. Blocks as
// machineid_get() does, and holds a large identifier twice for a moment, as it copies it into the
// string. Throws std::bad_alloc where the library or the copy has no memory for the identifier, and
// nothing else; a file larger than memory fails with ENOMEM in the Lookup, as the read does.
[[nodiscard]] inline Lookup get() {
  machineid_lookup found{};
  const int error = machineid_get(&found);
  return interface_detail::take(found, error);
}

// machineid_id128() in C++: /etc/machine-id checked as systemd checks it, or the D-Bus copy where
// there is no /etc/machine-id; otherwise the error (std::errc::no_such_file_or_directory, ENOMEDIUM,
// ENOPKG, EUCLEAN, ...).
[[nodiscard]] inline Id128 id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

// machineid_app_specific_id128() in C++: this machine's identifier for the application whose app
// ID is `app_id`, 16 bytes that a constant gives as well as any (parse() at compile time, or
// `{0x8e, 0x5c, ...}`). Fails as id128() does, or with EINVAL for an app ID that is a failure.
[[nodiscard]] inline Id128 app_specific(const std::array<std::uint8_t, 16>& app_id) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_app_specific_id128(app_id.data(), bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 app_specific(const Id128& app_id) noexcept {
  if (app_id.error) return {{}, Error(EINVAL)};
  return app_specific(app_id.bytes);
}

// machineid_app_specific() in C++: the same for an app ID written as text, as 32 lower-case digits
// in a Lookup. Throws nothing but std::bad_alloc.
[[deprecated("use machineid::app_specific(machineid::parse(app_id)), an Id128")]] [[nodiscard]] inline Lookup
app_specific(std::string_view app_id) {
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

// machineid_boot_id128() in C++: the identifier of this boot, or the error.
[[nodiscard]] inline Id128 boot_id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_boot_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

// machineid_boot_app_specific_id128() in C++: this boot's identifier for the application `app_id`.
[[nodiscard]] inline Id128 boot_app_specific(const std::array<std::uint8_t, 16>& app_id) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_boot_app_specific_id128(app_id.data(), bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 boot_app_specific(const Id128& app_id) noexcept {
  if (app_id.error) return {{}, Error(EINVAL)};
  return boot_app_specific(app_id.bytes);
}

// machineid_random_id128() in C++: a new random identifier, or the kernel's error.
[[nodiscard]] inline Id128 random_id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_random_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

// machineid_trim() in C++: the slice of `bytes` between its first and its last character that is
// not white space. Never fails and never copies.
[[nodiscard]] inline std::string_view trim(std::string_view bytes) noexcept {
  size_t offset = 0;
  const size_t length = machineid_trim(bytes.data(), bytes.size(), &offset);
  return {bytes.data() + offset, length};
}

}  // namespace machineid

// An Id128 as a key of an unordered container.
template <>
struct std::hash<machineid::Id128> {
  std::size_t operator()(const machineid::Id128& id) const noexcept {
    // FNV-1a over the bytes and the error: an identifier is already as good as random.
    std::uint64_t mixed = 14695981039346656037ULL;
    for (const std::uint8_t byte : id.bytes) mixed = (mixed ^ byte) * 1099511628211ULL;
    return static_cast<std::size_t>((mixed ^ static_cast<unsigned>(id.error.value())) * 1099511628211ULL);
  }
};

#endif  // __cplusplus
