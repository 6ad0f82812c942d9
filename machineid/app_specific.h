// SPDX-License-Identifier: MIT
// The app-specific identifier: a keyed hash of the machine identifier, for an application to send
// in its place.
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

// Parses exactly 32 hexadecimal digits, in either case; nothing for anything else.
std::optional<Id128> parse_hex_id128(std::string_view text);

// Parses an application's identifier: 32 hexadecimal digits, or a UUID with its four dashes
// (8-4-4-4-12 digits), in either case; nothing for anything else.
std::optional<Id128> parse_app_id(std::string_view text);

// The identifier of `machine` for the application `app`: the first 16 bytes of HMAC-SHA256 keyed
// with the machine's bytes over the application's, marked as a version-4 UUID (RFC 4122).
Id128 app_specific_id(const Id128& machine, const Id128& app);

Id128Text hex_of(const Id128& id);

// Why there is no app-specific identifier: the machine identifier could not be read, or the
// machine identifier or the application's is not 128 bits in hexadecimal.
struct AppSpecificFailure {
  enum class Reason : uint8_t { unreadable, bad_machine_id, bad_app_id };
  Reason reason;
  Failure unreadable;  // the lookup's failure, for Reason::unreadable
};

// "machineid: " and the reason: the lookup's own text when the file could not be read.
Text& operator<<(Text& out, const AppSpecificFailure& failure);

// The error number of the failure: the lookup's, or EINVAL for an identifier that is not one.
int error_number(const AppSpecificFailure& failure);

// This machine's identifier for the application `app_id`, from the lookup of get_machine_id(). The
// application's identifier is checked before any file is read.
Expected<Id128Text, AppSpecificFailure> get_app_specific_id(std::string_view app_id);

}  // namespace machineid::detail
