/* SPDX-License-Identifier: MIT */
/* This machine's identifier, for C and C++ programs: read as the telemetry command reads it, or
 * checked as systemd checks it; the identifier of this boot; and the app-specific identifiers to send
 * in their place. machineid(3) is the reference: what each call gives, its errors, and what is kept
 * between calls. */
#pragma once

#include <machineid/version.h>
#include <stddef.h> /* NOLINT(modernize-deprecated-headers): C programs include this header too */

/* The binary interface is C: plain structures, error numbers and memory that the caller can see.
 * The C++ interface at the end is inline code over it, for C++17 and later; any C or C++ standard
 * may include the header for the C interface alone. Every function may be called from several
 * threads at once; none prints, exits or raises a signal.
 *
 * Error numbers are positive, as errno's are: 0 is success, ENOENT a file that is absent. (Code
 * that tests a result with "< 0" sees no failure at all: test it with "!= 0".)
 *
 * Where a call takes the 16 bytes of an identifier or a buffer, C's "id[static 16]" says that it
 * must be there: a NULL in its place is undefined in C. The library still takes such a NULL for the
 * null identifier where it compares (machineid_id128_equal(), machineid_id128_is_null()), and
 * refuses it everywhere else: EINVAL, or NULL from the calls that return text.
 *
 * A compiler warns, with GCC and clang, of a dropped result that tells of a failure
 * (MACHINEID_CHECK), and in C of a buffer shorter than a call takes (MACHINEID_AT_LEAST). */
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

#if defined(__cplusplus) && __cplusplus >= 201103L
#define MACHINEID_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define MACHINEID_NOEXCEPT throw()
#else
#define MACHINEID_NOEXCEPT
#endif
#ifdef __cplusplus
extern "C" {
#endif

/* The room of an identifier as 32 digits, or as a UUID with its dashes, and a NUL byte. */
#define MACHINEID_ID128_TEXT_SIZE 33
#define MACHINEID_UUID_TEXT_SIZE 37

/* The files that the library reads: the machine identifier as D-Bus keeps it and as systemd keeps
 * it, and the kernel's identifier of this boot. (Since 1.6.) */
#define MACHINEID_DBUS_PATH "/var/lib/dbus/machine-id"
#define MACHINEID_SYSTEMD_PATH "/etc/machine-id"
#define MACHINEID_BOOT_ID_PATH "/proc/sys/kernel/random/boot_id"

/* An identifier as a value, for C programs that pass one around or assign it, and its bytes as
 * every call takes them: machineid_id128(id.bytes). MACHINEID_ID128_MAKE(8e, 5c, ...) is the
 * initializer of one from its 16 bytes in hexadecimal, and in C99 and later
 * (machineid_id128_t)MACHINEID_ID128_MAKE(...) a constant of one. (Since 1.6.) */
typedef struct { /* NOLINT(modernize-use-using): the C interface */
  unsigned char bytes[16];
} machineid_id128_t;
#define MACHINEID_ID128_MAKE(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15)               \
  {                                                                                                              \
    {                                                                                                            \
      0x##v0, 0x##v1, 0x##v2, 0x##v3, 0x##v4, 0x##v5, 0x##v6, 0x##v7, 0x##v8, 0x##v9, 0x##v10, 0x##v11, 0x##v12, \
          0x##v13, 0x##v14, 0x##v15                                                                              \
    }                                                                                                            \
  }

/* What machineid_get() and machineid_app_specific() found: the identifier's `length` bytes at
 * `id`, followed by a NUL byte, or its `failure` and its `error`; the library's memory until
 * machineid_release().
 *
 * The layout is fixed for the life of libmachineid.so.1: a program built against 1.3 allocates
 * exactly these four fields, and every later 1.x fills exactly these for it. A field more would
 * come at the end, with a new symbol version of each function that fills the larger structure,
 * the old version beside it. (On a 64-bit machine the structure ends with four bytes of padding.) */
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpadded"
#endif
struct machineid_lookup {
  const char* id;
  size_t length;
  const char* failure;
  int error;
};
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

/* The telemetry command's lookup: the trimmed contents of /var/lib/dbus/machine-id, or else of
 * /etc/machine-id, never checked. */
MACHINEID_CHECK int machineid_get(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* This machine's app-specific identifier for an app ID written as text, as 32 digits. */
MACHINEID_CHECK int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* Frees what machineid_get() or machineid_app_specific() gave `lookup`, and clears it. */
void machineid_release(struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* 1 when `lookup` failed for want of memory for its result, whose failure then needs no release;
 * 0 otherwise (a file larger than memory fails its read with ENOMEM, and says so). (Since 1.6.) */
MACHINEID_CHECK int machineid_out_of_memory(const struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* This machine's identifier, checked as systemd 257's sd_id128_get_machine() checks it. */
MACHINEID_CHECK int machineid_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* This machine's identifier for the application `app_id`: sd_id128_get_machine_app_specific(). */
MACHINEID_CHECK int machineid_app_specific_id128(const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                 unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* The identifier of this boot: sd_id128_get_boot(). */
MACHINEID_CHECK int machineid_boot_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* This boot's identifier for the application `app_id`: sd_id128_get_boot_app_specific(). */
MACHINEID_CHECK int machineid_boot_app_specific_id128(const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                      unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* 1 when `a` and `b` are the same identifier, 0 otherwise: sd_id128_equal(). */
MACHINEID_CHECK int machineid_id128_equal(const unsigned char a[MACHINEID_AT_LEAST 16],
                                          const unsigned char b[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* 1 when `id` is all zeros, the null identifier, 0 otherwise: sd_id128_is_null(). */
MACHINEID_CHECK int machineid_id128_is_null(const unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* A new random identifier, a version-4 UUID from the kernel's random source: sd_id128_randomize(). */
MACHINEID_CHECK int machineid_random_id128(unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* `id` as 32 lower-case hexadecimal digits and a NUL byte into `text`; returns `text`. */
char* machineid_format_id128(const unsigned char id[MACHINEID_AT_LEAST 16],
                             char text[MACHINEID_AT_LEAST 33]) MACHINEID_NOEXCEPT;

/* `id` as a UUID with dashes, in lower case, and a NUL byte into `text`; returns `text`. */
char* machineid_format_uuid(const unsigned char id[MACHINEID_AT_LEAST 16],
                            char text[MACHINEID_AT_LEAST 37]) MACHINEID_NOEXCEPT;

/* 32 hexadecimal digits or a UUID, in either case, into the 16 bytes at `id`. */
MACHINEID_CHECK int machineid_parse_id128(const char* text, unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* The length of the part of `bytes` between the white space at its ends, which begins at *offset; a
 * NULL `bytes` is no bytes, whatever `length` says. */
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) MACHINEID_NOEXCEPT;

/* The version of the library actually loaded, as MACHINEID_VERSION_STRING spells it. */
const char* machineid_version(void) MACHINEID_NOEXCEPT;

/* The calls of 1.7: each call above, for a caller that must act on a signal while the call waits (a
 * FIFO with no writer, a slow mount, the kernel's random source early in a boot), and that reports a
 * failure with its file and text as the call that failed found them. (Since 1.7.)
 *
 * In: where `interrupted` is not NULL, the call calls it with `context` each time a signal
 * interrupts one of its system calls, and after each read of a file that goes on past the room of
 * its first read, which no identifier fills: a result other than 0 ends the call there with EINTR,
 * and 0 has it go on, making an interrupted system call again. Where it is NULL, as in the calls
 * above, an interrupted system call is made again.
 * Out: the file that a failure concerns, as one of the MACHINEID_*_PATH strings, which the library
 * keeps, or NULL where it concerns none (an app ID, the random source, an argument); and the
 * library's text of the failure without the file, "machineid: open: permission denied", or "" for
 * success. Both are written on success too. The layout is fixed for the life of libmachineid.so.1,
 * as that of struct machineid_lookup is. */
#define MACHINEID_FAILURE_TEXT_SIZE 128
struct machineid_call {
  int (*interrupted)(void* context);
  void* context;
  const char* path;
  char failure[MACHINEID_FAILURE_TEXT_SIZE];
};

/* machineid_get(), its failure also in `call`. */
MACHINEID_CHECK int machineid_call_get(struct machineid_call* call, struct machineid_lookup* lookup) MACHINEID_NOEXCEPT;

/* machineid_id128(), as `call` says. */
MACHINEID_CHECK int machineid_call_id128(struct machineid_call* call,
                                         unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* machineid_app_specific_id128(), as `call` says. */
MACHINEID_CHECK int machineid_call_app_specific_id128(struct machineid_call* call,
                                                      const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                      unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* machineid_boot_id128(), as `call` says. */
MACHINEID_CHECK int machineid_call_boot_id128(struct machineid_call* call,
                                              unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* machineid_boot_app_specific_id128(), as `call` says. */
MACHINEID_CHECK int machineid_call_boot_app_specific_id128(struct machineid_call* call,
                                                           const unsigned char app_id[MACHINEID_AT_LEAST 16],
                                                           unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

/* machineid_random_id128(), as `call` says. */
MACHINEID_CHECK int machineid_call_random_id128(struct machineid_call* call,
                                                unsigned char id[MACHINEID_AT_LEAST 16]) MACHINEID_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus) && __cplusplus >= 201703L

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace machineid {

/* Success or the error number of a failure, in the system's category: what an Id128 carries beside
 * its bytes. A literal type, so that an Id128 is one; it reads, compares and converts as the
 * std::error_code of 1.4's Id128 did. */
class Error {
 public:
  constexpr Error() noexcept = default;
  constexpr explicit Error(int number) noexcept : number_(number) {}
  /* From a code of 1.4's, whose number it keeps. */
  Error(const std::error_code& code) noexcept : number_(code.value()) {} /* NOLINT(google-explicit-constructor) */

  /* The error number; 0 for success. */
  [[nodiscard]] constexpr int value() const noexcept { return number_; }
  /* True for a failure. */
  constexpr explicit operator bool() const noexcept { return number_ != 0; }
  /* Success again. */
  constexpr void clear() noexcept { number_ = 0; }
  [[nodiscard]] std::error_code code() const noexcept {
    return number_ != 0 ? std::error_code(number_, std::system_category()) : std::error_code();
  }
  operator std::error_code() const noexcept { return code(); } /* NOLINT(google-explicit-constructor) */
  [[nodiscard]] const std::error_category& category() const noexcept { return code().category(); }
  [[nodiscard]] std::error_condition default_error_condition() const noexcept {
    return code().default_error_condition();
  }
  [[nodiscard]] std::string message() const { return code().message(); }

  /* Each comparison of 1.4's std::error_code, with an Error, a code, a condition or an errc, in
   * either order: one overload of each, so that none is ambiguous. */
  friend constexpr bool operator==(Error a, Error b) noexcept { return a.number_ == b.number_; }
  friend constexpr bool operator!=(Error a, Error b) noexcept { return a.number_ != b.number_; }
  friend bool operator==(Error a, const std::error_code& b) noexcept { return a.code() == b; }
  friend bool operator!=(Error a, const std::error_code& b) noexcept { return a.code() != b; }
  friend bool operator==(const std::error_code& a, Error b) noexcept { return a == b.code(); }
  friend bool operator!=(const std::error_code& a, Error b) noexcept { return a != b.code(); }
  friend bool operator==(Error a, const std::error_condition& b) noexcept { return a.code() == b; }
  friend bool operator!=(Error a, const std::error_condition& b) noexcept { return a.code() != b; }
  friend bool operator==(const std::error_condition& a, Error b) noexcept { return a == b.code(); }
  friend bool operator!=(const std::error_condition& a, Error b) noexcept { return a != b.code(); }
  friend bool operator==(Error a, std::errc b) noexcept { return a.code() == b; }
  friend bool operator!=(Error a, std::errc b) noexcept { return a.code() != b; }
  friend bool operator==(std::errc a, Error b) noexcept { return b.code() == a; }
  friend bool operator!=(std::errc a, Error b) noexcept { return b.code() != a; }

 private:
  int number_ = 0;
};

/* A 128-bit identifier: its 16 bytes, or all zeros and the error of the call that gave none. A
 * value and an aggregate, as in 1.4 (Id128{bytes}, Id128{bytes, error}, Id128{.bytes = ...}), and a
 * literal type: compared, ordered, hashed (std::hash) and printed as 32 digits, or as
 * "(no identifier: MESSAGE)" for a failure. */
struct Id128 {
  std::array<std::uint8_t, 16> bytes{};
  Error error{}; /* NOLINT(readability-redundant-member-init): Id128{bytes} draws no -Wmissing-field-initializers */

  /* True for an identifier, false for a failure: the test of success that Lookup answers too. */
  constexpr explicit operator bool() const noexcept { return !error; }
  [[nodiscard]] constexpr bool ok() const noexcept { return !error; }
  /* True for the null identifier, all zeros, which no machine and no boot has. */
  [[nodiscard]] constexpr bool is_null() const noexcept {
    /* (A loop, as C++17's std::all_of() is not constexpr.) */
    for (const std::uint8_t byte : bytes) { /* NOLINT(readability-use-anyofallof) */
      if (byte != 0) return false;
    }
    return true;
  }

  /* The identifier as machine-id(5) writes it, 32 lower-case hexadecimal digits; "" for a failure,
   * which has none to give: test the Id128 first. */
  [[nodiscard]] std::string hex() const {
    if (error) return {};
    std::array<char, MACHINEID_ID128_TEXT_SIZE> text{};
    return machineid_format_id128(bytes.data(), text.data());
  }

  /* The identifier as a UUID with dashes, in lower case; "" for a failure. */
  [[nodiscard]] std::string uuid() const {
    if (error) return {};
    std::array<char, MACHINEID_UUID_TEXT_SIZE> text{};
    return machineid_format_uuid(bytes.data(), text.data());
  }

  /* Equal when both bytes and error are; ordered by the bytes, then by the error. */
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

 private:
  static constexpr int compare(const Id128& a, const Id128& b) noexcept {
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
      if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
    }
    if (a.error.value() != b.error.value()) return a.error.value() < b.error.value() ? -1 : 1;
    return 0;
  }
};

/* What get() or app_specific(text) found: the identifier when `failure` is empty, otherwise the
 * reason there is none, and its error number in the system's category. */
struct Lookup {
  std::string id;
  std::string failure;
  /* (Initialized, so that a caller's aggregate of the first two alone draws no warning.) */
  std::error_code error{}; /* NOLINT(readability-redundant-member-init) */

  /* True when an identifier was found, as for an Id128. */
  explicit operator bool() const noexcept { return !error; }
  [[nodiscard]] bool ok() const noexcept { return !error; }
};

namespace interface_detail {

/* The value of each byte as a hexadecimal digit, in either case; 0xFF for a byte that is none. */
constexpr std::array<std::uint8_t, 256> digit_values() noexcept {
  std::array<std::uint8_t, 256> values{};
  for (std::size_t c = 0; c < values.size(); ++c) {
    values[c] = 0xFF;
    if (c >= '0' && c <= '9') values[c] = static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return values;
}
inline constexpr std::array<std::uint8_t, 256> kDigitValues = digit_values();

/* Turns what a C function filled into a Lookup, and releases it, also when a copy throws. */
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
  /* The library had no memory for the result: in C++ that is std::bad_alloc. */
  if (machineid_out_of_memory(&found) != 0) throw std::bad_alloc();
#endif
  return {{}, found.failure, std::error_code(error, std::system_category())};
}

/* An Id128 of what a C function wrote, or of its error. */
inline Id128 id128_of(const std::array<std::uint8_t, 16>& bytes, int error) noexcept {
  if (error != 0) return {{}, Error(error)};
  return {bytes, {}};
}

} /* namespace interface_detail */

/* machineid_parse_id128() in C++, at compile time as at run time: 32 hexadecimal digits or a UUID,
 * in either case, as an Id128; std::errc::invalid_argument for anything else. A constant app ID:
 * `constexpr machineid::Id128 kAppId = machineid::parse("8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718");`
 * with `static_assert(kAppId);`, which fails to compile for a text that is none. */
[[nodiscard]] constexpr Id128 parse(std::string_view text) noexcept {
  const bool uuid = text.size() == MACHINEID_UUID_TEXT_SIZE - 1;
  if (!uuid && text.size() != MACHINEID_ID128_TEXT_SIZE - 1) return {{}, Error(EINVAL)};
  std::array<std::uint8_t, 16> bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    /* A UUID's dashes come before its bytes 4, 6, 8 and 10. */
    if (uuid && ((0x550U >> i) & 1U) != 0) {
      if (text[at] != '-') return {{}, Error(EINVAL)};
      ++at;
    }
    const std::uint8_t high = interface_detail::kDigitValues[static_cast<unsigned char>(text[at])];
    const std::uint8_t low = interface_detail::kDigitValues[static_cast<unsigned char>(text[at + 1])];
    if ((high | low) > 0x0F) return {{}, Error(EINVAL)};
    bytes[i] = static_cast<std::uint8_t>(high << 4U | low);
    at += 2;
  }
  return {bytes, {}};
}

/* machineid_get() in C++: the command's rule, never checked. Throws std::bad_alloc where the
 * library or the copy into the string has no memory for the identifier, and nothing else. */
[[nodiscard]] inline Lookup get() {
  machineid_lookup found{};
  const int error = machineid_get(&found);
  return interface_detail::take(found, error);
}

/* machineid_id128() in C++: this machine's identifier checked as systemd checks it, or the error. */
[[nodiscard]] inline Id128 id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

/* machineid_app_specific_id128() in C++: this machine's identifier for the application whose app ID
 * is the 16 bytes `app_id`, as an array, a C array or a braced list, or parse()'s Id128 (EINVAL
 * for one that is a failure). */
[[nodiscard]] inline Id128 app_specific(const std::array<std::uint8_t, 16>& app_id) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_app_specific_id128(app_id.data(), bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 app_specific(const unsigned char (&app_id)[16]) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_app_specific_id128(app_id, bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 app_specific(const Id128& app_id) noexcept {
  if (app_id.error) return {{}, Error(EINVAL)};
  return app_specific(app_id.bytes);
}

/* machineid_app_specific() in C++: the same for an app ID written as text, as 32 lower-case digits in
 * a Lookup. Throws nothing but std::bad_alloc. */
[[deprecated("use machineid::app_specific(machineid::parse(app_id)), an Id128")]] [[nodiscard]] inline Lookup
app_specific(std::string_view app_id) {
  /* The C function takes a NUL-terminated app ID, which is at most 36 characters long when it is
   * one. Anything longer, or holding a NUL, is passed on as "", which fails the same way. */
  std::array<char, MACHINEID_UUID_TEXT_SIZE> text{};
  if (app_id.size() < text.size() && app_id.find('\0') == std::string_view::npos) {
    app_id.copy(text.data(), app_id.size());
  }
  machineid_lookup found{};
  const int error = machineid_app_specific(text.data(), &found);
  return interface_detail::take(found, error);
}

/* machineid_boot_id128() in C++: the identifier of this boot, or the error. */
[[nodiscard]] inline Id128 boot_id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_boot_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

/* machineid_boot_app_specific_id128() in C++: this boot's identifier for the application `app_id`,
 * taken as app_specific() takes it. */
[[nodiscard]] inline Id128 boot_app_specific(const std::array<std::uint8_t, 16>& app_id) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_boot_app_specific_id128(app_id.data(), bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 boot_app_specific(const unsigned char (&app_id)[16]) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_boot_app_specific_id128(app_id, bytes.data());
  return interface_detail::id128_of(bytes, error);
}
[[nodiscard]] inline Id128 boot_app_specific(const Id128& app_id) noexcept {
  if (app_id.error) return {{}, Error(EINVAL)};
  return boot_app_specific(app_id.bytes);
}

/* machineid_random_id128() in C++: a new random identifier, or the kernel's error. */
[[nodiscard]] inline Id128 random_id128() noexcept {
  std::array<std::uint8_t, 16> bytes{};
  const int error = machineid_random_id128(bytes.data());
  return interface_detail::id128_of(bytes, error);
}

/* machineid_trim() in C++: the slice of `bytes` between the white space at its ends. Never copies. */
[[nodiscard]] inline std::string_view trim(std::string_view bytes) noexcept {
  size_t offset = 0;
  const size_t length = machineid_trim(bytes.data(), bytes.size(), &offset);
  return bytes.substr(offset, length);
}

} /* namespace machineid */

/* An Id128 as a key of an unordered container. */
template <>
struct std::hash<machineid::Id128> {
  std::size_t operator()(const machineid::Id128& id) const noexcept {
    /* FNV-1a over the bytes and the error: an identifier is already as good as random. */
    std::uint64_t mixed = 14695981039346656037ULL;
    for (const std::uint8_t byte : id.bytes) mixed = (mixed ^ byte) * 1099511628211ULL;
    return static_cast<std::size_t>((mixed ^ static_cast<unsigned>(id.error.value())) * 1099511628211ULL);
  }
};

#endif /* C++17 */
