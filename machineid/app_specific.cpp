// SPDX-License-Identifier: MIT
// The app-specific identifier: a keyed hash of the machine identifier, for an application to send
// in its place.
#include "app_specific.h"

#include <cerrno>

#include "sha256.h"

namespace machineid::detail {
namespace {

// The value of a hexadecimal digit in either case, or -1.
constexpr int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Id128> parse_hex_id128(std::string_view text) {
  Id128 id{};
  if (text.size() != 2 * id.size()) return std::nullopt;
  for (size_t i = 0; i < id.size(); ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return id;
}

std::optional<Id128> parse_app_id(std::string_view text) {
  constexpr size_t kUuidSize = 36;
  if (text.size() != kUuidSize) return parse_hex_id128(text);
  Id128Text digits{};
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
    } else {
      digits[count++] = text[i];
    }
  }
  return parse_hex_id128({digits.data(), digits.size()});
}

Id128 app_specific_id(const Id128& machine, const Id128& app) {
  const Digest digest = hmac_sha256(machine, app);
  Id128 id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = digest[i];
  id[6] = static_cast<uint8_t>((id[6] & 0x0FU) | 0x40U);  // version 4
  id[8] = static_cast<uint8_t>((id[8] & 0x3FU) | 0x80U);  // the variant of RFC 4122
  return id;
}

Id128Text hex_of(const Id128& id) {
  Id128Text text{};
  for (size_t i = 0; i < id.size(); ++i) {
    text[2 * i] = kHexDigits[id[i] >> 4U];
    text[2 * i + 1] = kHexDigits[id[i] & 0x0FU];
  }
  return text;
}

Text& operator<<(Text& out, const AppSpecificFailure& failure) {
  switch (failure.reason) {
    case AppSpecificFailure::Reason::unreadable:
      return out << failure.unreadable;
    case AppSpecificFailure::Reason::bad_machine_id:
      return out << "machineid: the machine identifier is not 32 hexadecimal digits";
    case AppSpecificFailure::Reason::bad_app_id:
      return out << "machineid: the app ID is neither 32 hexadecimal digits nor a UUID";
  }
  return out;
}

int error_number(const AppSpecificFailure& failure) {
  return failure.reason == AppSpecificFailure::Reason::unreadable ? failure.unreadable.cause.number : EINVAL;
}

Expected<Id128Text, AppSpecificFailure> get_app_specific_id(std::string_view app_id) {
  using Reason = AppSpecificFailure::Reason;
  const auto app = parse_app_id(app_id);
  if (!app) return Unexpected{AppSpecificFailure{Reason::bad_app_id, {}}};
  const auto id = get_machine_id();
  if (!id) return Unexpected{AppSpecificFailure{Reason::unreadable, id.error()}};
  const auto machine = parse_hex_id128(id->text());
  if (!machine) return Unexpected{AppSpecificFailure{Reason::bad_machine_id, {}}};
  return hex_of(app_specific_id(*machine, *app));
}

}  // namespace machineid::detail
