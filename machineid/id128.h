// SPDX-License-Identifier: MIT
// The checked identifiers: /etc/machine-id judged as systemd judges it, or the D-Bus copy where
// /etc/machine-id cannot be found; and the kernel's identifier of this boot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "failure.h"
#include "reader.h"
#include "result.h"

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
// make it wait early in a boot (an interrupted wait is made again, unless `interruptions` ends it);
// the kernel's error where it has no such source, as there is no weaker one to fall back to.
Expected<Id128, platform::Error> random_id128(const Interruptions& interruptions = {});

// The kernel's identifier of this boot, a UUID that it makes anew at each boot.
inline constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";

// The most a file of an identifier spelt so may hold: the identifier and a line feed.
constexpr size_t most_of_a_file(Spelling spelling) {
  return (spelling == Spelling::digits ? std::tuple_size_v<Id128Text> : std::tuple_size_v<UuidText>)+1;
}

// Judges the contents of a file of an identifier: the identifier, as `spelling` writes it, in either
// case, with one line feed after it or none, unless all are zeros; otherwise what they are.
Expected<Id128, Cause> judge_id128(std::string_view contents, Spelling spelling);

// Reads at most most_of_a_file() + 1 bytes of the file at `path`, enough to tell that it holds too
// many, and judges them. Each read below reads as `interruptions` says.
Expected<Id128, Failure> read_id128(const char* path, Spelling spelling, const Interruptions& interruptions = {});

// The identifier of `systemd_path`; only when that file does not exist, the identifier of
// `dbus_path`, judged the same way. Every other failure of `systemd_path` is returned as it is;
// and when `dbus_path` gives no identifier either, the failure is that `systemd_path` does not
// exist.
Expected<Id128, Failure> read_checked_id(const char* systemd_path, const char* dbus_path,
                                         const Interruptions& interruptions = {});

// This machine's checked identifier, read now: from kSystemdPath, or from kDbusPath where there is
// no kSystemdPath.
Expected<Id128, Failure> get_checked_id(const Interruptions& interruptions = {});

// The identifier of this boot, read now from kBootIdPath. Where that file is missing because no
// process file system is mounted at /proc (early in a boot, or in a bare container), the failure is
// that the system gives no such identifier rather than that one file is missing.
Expected<Id128, Failure> get_boot_id(const Interruptions& interruptions = {});

}  // namespace machineid::detail
