// SPDX-License-Identifier: MIT
// The checked machine identifier: /etc/machine-id judged as systemd judges it, or the D-Bus copy
// where there is no /etc/machine-id at all.
#include "id128.h"

#include <cerrno>
#include <tuple>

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
  // Fixing the length at 32 first keeps both indexes in the loop within the text.
  if (text.size() != 2 * id.size()) return std::nullopt;
  for (size_t i = 0; i < id.size(); ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    // Must come before the shift, as -1 would otherwise be merged into the byte. For "a7", high is
    // 10 and low is 7, giving 0xa7.
    if (high < 0 || low < 0) return std::nullopt;
    id[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return id;
}

std::optional<Id128> parse_id128(std::string_view text) {
  constexpr size_t kUuidSize = std::tuple_size_v<UuidText>;
  // Only a text of 36 characters is taken as a UUID; for other lengths parse_hex_id128() decides,
  // and it refuses all but 32.
  if (text.size() != kUuidSize) return parse_hex_id128(text);
  Id128Text digits{};
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
    } else {
      // Four of the 36 positions are dashes, so exactly 32 characters land in digits. A dash out
      // of place is copied like a digit and refused by the parse below.
      digits[count++] = text[i];
    }
  }
  return parse_hex_id128({digits.data(), digits.size()});
}

Id128Text hex_of(const Id128& id) {
  Id128Text text{};
  for (size_t i = 0; i < id.size(); ++i) {
    text[2 * i] = kHexDigits[id[i] >> 4U];
    text[2 * i + 1] = kHexDigits[id[i] & 0x0FU];
  }
  return text;
}

UuidText uuid_of(const Id128& id) {
  const Id128Text digits = hex_of(id);
  UuidText text{};
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // `from` moves on only where a digit is placed, so the 32 digits fill the 36 positions around
    // the dashes.
    text[i] = i == 8 || i == 13 || i == 18 || i == 23 ? '-' : digits[from++];
  }
  return text;
}

Text& operator<<(Text& out, const Id128Failure& failure) {
  out << "machineid: ";
  // Only this problem carries a real operation and error number, so the file error prints itself;
  // for the others just the path has meaning.
  if (failure.problem == Id128Problem::unreadable) return out << failure.file;
  out << std::string_view(failure.file.path) << ": ";
  switch (failure.problem) {
    case Id128Problem::empty:
      return out << "no machine identifier (empty or all zeros)";
    case Id128Problem::uninitialized:
      return out << "uninitialized";
    default:
      return out << "not a machine identifier";
  }
}

int error_number(const Id128Failure& failure) {
  switch (failure.problem) {
    case Id128Problem::unreadable:
      return failure.file.number;
    case Id128Problem::empty:
      return ENOMEDIUM;
    case Id128Problem::uninitialized:
      return ENOPKG;
    default:
      return EUCLEAN;
  }
}

Expected<Id128, Id128Problem> judge_machine_id(std::string_view contents) {
  // Has to precede back(), which is undefined on an empty view.
  if (contents.empty()) return Unexpected{Id128Problem::empty};
  // Drops one line feed at most, so a second one makes the length wrong. A file of a single line
  // feed becomes an empty text here and ends as invalid, not as empty.
  if (contents.back() == '\n') contents.remove_suffix(1);
  if (contents == "uninitialized") return Unexpected{Id128Problem::uninitialized};
  const auto id = parse_hex_id128(contents);
  if (!id) return Unexpected{Id128Problem::invalid};
  for (const uint8_t byte : *id) {
    // One byte that is not zero is enough; an identifier of zeros falls through and is reported
    // like an empty file.
    if (byte != 0) return *id;
  }
  return Unexpected{Id128Problem::empty};
}

Expected<Id128, Id128Failure> read_id128(const char* path) {
  // The extra byte exposes a file that is too long: 34 bytes less one line feed still leave 33,
  // which the parser refuses.
  std::array<char, kMachineIdFileSize + 1> contents{};
  const auto size = read_file_into(path, contents);
  if (!size) return Unexpected{Id128Failure{Id128Problem::unreadable, size.error()}};
  const auto id = judge_machine_id({contents.data(), *size});
  if (!id) return Unexpected{Id128Failure{id.error(), {FileOp::read, path, 0}}};
  return *id;
}

Expected<Id128, Id128Failure> read_checked_id(const char* systemd_path, const char* dbus_path) {
  auto id = read_id128(systemd_path);
  // All three conditions matter: a file that exists but is refused, fails during a read or holds a
  // bad identifier must not be hidden by the D-Bus copy.
  const bool absent = !id && id.error().problem == Id128Problem::unreadable && id.error().file.op == FileOp::open &&
                      id.error().file.number == ENOENT;
  if (!absent) return id;
  if (auto copy = read_id128(dbus_path)) return copy;
  // The copy's own failure is dropped, so the caller sees ENOENT for systemd_path.
  return id;
}

Expected<Id128, Id128Failure> get_checked_id() { return read_checked_id(kSystemdPath, kDbusPath); }

}  // namespace machineid::detail
