// SPDX-License-Identifier: MIT
// The checked machine identifier: /etc/machine-id, or else the D-Bus copy, judged as systemd judges
// it.
#include "id128.h"

#include <cerrno>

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

Id128Text hex_of(const Id128& id) {
  Id128Text text{};
  for (size_t i = 0; i < id.size(); ++i) {
    text[2 * i] = kHexDigits[id[i] >> 4U];
    text[2 * i + 1] = kHexDigits[id[i] & 0x0FU];
  }
  return text;
}

Text& operator<<(Text& out, const Id128Failure& failure) {
  out << "machineid: ";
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
      return EINVAL;
  }
}

Expected<Id128, Id128Problem> judge_machine_id(std::string_view contents) {
  if (contents.empty()) return Unexpected{Id128Problem::empty};
  if (contents.back() == '\n') contents.remove_suffix(1);
  if (contents == "uninitialized") return Unexpected{Id128Problem::uninitialized};
  const auto id = parse_hex_id128(contents);
  if (!id) return Unexpected{Id128Problem::invalid};
  for (const uint8_t byte : *id) {
    if (byte != 0) return *id;
  }
  return Unexpected{Id128Problem::empty};
}

Expected<Id128, Id128Failure> read_id128(const char* path) {
  std::array<char, kMachineIdFileSize + 1> contents{};
  const auto size = read_file_into(path, contents);
  if (!size) return Unexpected{Id128Failure{Id128Problem::unreadable, size.error()}};
  const auto id = judge_machine_id({contents.data(), *size});
  if (!id) return Unexpected{Id128Failure{id.error(), {FileOp::read, path, 0}}};
  return *id;
}

Expected<Id128, Id128Failure> read_checked_id(const char* first, const char* second) {
  auto id = read_id128(first);
  if (id) return id;
  if (auto other = read_id128(second)) return other;
  return id;
}

Expected<Id128, Id128Failure> get_checked_id() { return read_checked_id(kFallbackPath, kPrimaryPath); }

}  // namespace machineid::detail
