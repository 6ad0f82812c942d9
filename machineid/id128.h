// SPDX-License-Identifier: MIT
// The checked identifiers: /etc/machine-id judged as systemd judges it, or the D-Bus copy where
// /etc/machine-id cannot be found; and the kernel's identifier of this boot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "error_text.h"
#include "expected.h"
#include "reader.h"

namespace machineid::detail {

// A 128-bit identifier, as its 16 bytes.
using Id128 = std::array<uint8_t, 16>;

// An identifier as text: 32 lower-case hexadecimal digits.
using Id128Text = std::array<char, 32>;

// An identifier as a UUID: 8-4-4-4-12 lower-case hexadecimal digits with dashes between.
using UuidText = std::array<char, 36>;

// Parses exactly 32 hexadecimal digits, in either case; nothing for anything else.
std::optional<Id128> parse_hex_id128(std::string_view text);

// Parses a UUID, 8-4-4-4-12 hexadecimal digits with dashes between, in either case; nothing for
// anything else.
std::optional<Id128> parse_uuid(std::string_view text);

// Parses 32 hexadecimal digits or a UUID, in either case; nothing for anything else.
std::optional<Id128> parse_id128(std::string_view text);

Id128Text hex_of(const Id128& id);
UuidText uuid_of(const Id128& id);

// `id` marked as a version-4 UUID, a random one of the variant of RFC 4122.
Id128 as_uuid_v4(Id128 id);

// A new random identifier, a version-4 UUID of bytes from the kernel's random source, which may
// make it wait early in a boot; the kernel's error where it has no such source, as there is no
// weaker one to fall back to.
Expected<Id128, platform::Error> random_id128();

// How a file writes its identifier: a machine-ID file as 32 hexadecimal digits, the kernel's
// identifier of the boot as a UUID.
enum class Spelling : uint8_t { digits, uuid };

// Why a file gives no checked identifier: it cannot be read, or it holds none.
enum class Id128Problem : uint8_t {
  unreadable,                // the open or a read failed
  empty,                     // no bytes, or an identifier of zeros: ENOMEDIUM
  uninitialized,             // "uninitialized", which a system writes before it has an identifier: ENOPKG
  misspelled_uninitialized,  // as many bytes as "uninitialized" with or without its line feed, but
                             // not it: EINVAL, as systemd 257 says
  invalid,                   // anything else that is not an identifier: EUCLEAN
  no_proc,                   // the kernel's file is missing, and /proc is no process file system: ENOSYS
};

struct Id128Failure {
  Id128Problem problem;
  FileError file;  // the path; and for Id128Problem::unreadable, the operation and the error
  Spelling spelling = Spelling::digits;
};

// "machineid: " and what went wrong with the file: "machineid: open /etc/machine-id: permission
// denied", "machineid: /etc/machine-id: uninitialized", "machineid:
// /proc/sys/kernel/random/boot_id: not a boot identifier", ...
Text& operator<<(Text& out, const Id128Failure& failure);

// The error number of the failure: the file's own, or ENOMEDIUM, ENOPKG, EINVAL, EUCLEAN or ENOSYS.
int error_number(const Id128Failure& failure);

// The kernel's identifier of this boot, a UUID that it makes anew at each boot.
inline constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";

// The most a file of an identifier may hold: the identifier and a line feed.
inline constexpr size_t kId128FileSize = std::tuple_size_v<UuidText> + 1;

// Judges the contents of a file of an identifier: the identifier, as `spelling` writes it, in either
// case, with one line feed after it or none, unless all are zeros.
Expected<Id128, Id128Problem> judge_id128(std::string_view contents, Spelling spelling);

// Reads at most kId128FileSize + 1 bytes of the file at `path`, enough to tell that it holds too
// many, and judges them.
Expected<Id128, Id128Failure> read_id128(const char* path, Spelling spelling);

// The identifier of `systemd_path`; only when that file does not exist, the identifier of
// `dbus_path`, judged the same way. Every other failure of `systemd_path` is returned as it is;
// and when `dbus_path` gives no identifier either, the failure is that `systemd_path` does not
// exist.
Expected<Id128, Id128Failure> read_checked_id(const char* systemd_path, const char* dbus_path);

// This machine's checked identifier, read now: from kSystemdPath, or from kDbusPath where there is
// no kSystemdPath.
Expected<Id128, Id128Failure> get_checked_id();

// The identifier of this boot, read now from kBootIdPath. Where that file is missing because no
// process file system is mounted at /proc (early in a boot, or in a bare container), the failure is
// that the system gives no such identifier rather than that one file is missing.
Expected<Id128, Id128Failure> get_boot_id();

}  // namespace machineid::detail
