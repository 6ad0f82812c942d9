// SPDX-License-Identifier: MIT
// The checked machine identifier: /etc/machine-id judged as systemd judges it, or the D-Bus copy
// where there is no /etc/machine-id at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Parses 32 hexadecimal digits or a UUID with its four dashes, in either case; nothing for
// anything else.
std::optional<Id128> parse_id128(std::string_view text);

Id128Text hex_of(const Id128& id);
UuidText uuid_of(const Id128& id);

// Why a machine-ID file gives no checked identifier: it cannot be read, or it holds none.
enum class Id128Problem : uint8_t {
  unreadable,     // the open or a read failed
  empty,          // no bytes, or an identifier of zeros: ENOMEDIUM
  uninitialized,  // "uninitialized", which a system writes before it has an identifier: ENOPKG
  invalid,        // anything else that is not an identifier: EUCLEAN
};

struct Id128Failure {
  Id128Problem problem;
  FileError file;  // the path; and for Id128Problem::unreadable, the operation and the error
};

// "machineid: " and what went wrong with the file: "machineid: open /etc/machine-id: permission
// denied", "machineid: /etc/machine-id: uninitialized", ...
Text& operator<<(Text& out, const Id128Failure& failure);

// The error number of the failure: the file's own, or ENOMEDIUM, ENOPKG or EUCLEAN.
int error_number(const Id128Failure& failure);

// The most a machine-ID file may hold: 32 digits and a line feed.
inline constexpr size_t kMachineIdFileSize = 33;

// Judges the contents of a machine-ID file: 32 hexadecimal digits in either case, with one line
// feed after them or none, are an identifier, unless all are zeros.
Expected<Id128, Id128Problem> judge_machine_id(std::string_view contents);

// Reads at most kMachineIdFileSize + 1 bytes of the file at `path`, enough to tell that it holds
// too many, and judges them.
Expected<Id128, Id128Failure> read_id128(const char* path);

// The identifier of `systemd_path`; only when that file does not exist, the identifier of
// `dbus_path`, judged the same way. Every other failure of `systemd_path` is returned as it is;
// and when `dbus_path` gives no identifier either, the failure is that `systemd_path` does not
// exist.
Expected<Id128, Id128Failure> read_checked_id(const char* systemd_path, const char* dbus_path);

// This machine's checked identifier, read now: from kSystemdPath, or from kDbusPath where there is
// no kSystemdPath.
Expected<Id128, Id128Failure> get_checked_id();

}  // namespace machineid::detail
