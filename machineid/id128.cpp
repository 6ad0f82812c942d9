// SPDX-License-Identifier: MIT
// The checked identifiers: /etc/machine-id judged as systemd judges it, or the D-Bus copy where
// /etc/machine-id cannot be found; and the kernel's identifier of this boot.
#include "id128.h"

#include <machineid/machineid.h>

#include <cerrno>
#include <tuple>

namespace machineid::detail {

// The public header's parser, which a program's compiler may run at compile time, is the library's.
std::optional<Id128> parse_id128(std::string_view text) {
  const machineid::Id128 parsed = machineid::parse(text);
  if (!parsed) return std::nullopt;
  return parsed.bytes;
}

std::optional<Id128> parse_hex_id128(std::string_view text) {
  if (text.size() != std::tuple_size_v<Id128Text>) return std::nullopt;
  return parse_id128(text);
}

std::optional<Id128> parse_uuid(std::string_view text) {
  if (text.size() != std::tuple_size_v<UuidText>) return std::nullopt;
  return parse_id128(text);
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

Id128 as_uuid_v4(Id128 id) {
  id[6] = static_cast<uint8_t>((id[6] & 0x0FU) | 0x40U);  // version 4
  id[8] = static_cast<uint8_t>((id[8] & 0x3FU) | 0x80U);  // the variant of RFC 4122
  return id;
}

Expected<Id128, platform::Error> random_id128(const Interruptions& interruptions) {
  Id128 id{};
  for (size_t got = 0; got < id.size();) {
    const auto n =
        unless_ended(interruptions, [&] { return platform::random_bytes(id.data() + got, id.size() - got); });
    if (!n) return Unexpected{n.error()};
    // None at all, which the kernel never gives: an error, rather than asking for ever.
    if (*n == 0) return Unexpected{platform::Error{platform::kIoError}};
    got += *n;
  }
  return as_uuid_v4(id);
}

Expected<Id128, Cause> judge_id128(std::string_view contents, Spelling spelling) {
  constexpr std::string_view kUninitialized = "uninitialized";
  if (contents.empty()) return Unexpected{Cause::empty};
  // Contents of the size of "uninitialized", with or without a line feed, are that word or fail as
  // no other contents do.
  const bool sized_as_uninitialized =
      contents.size() == kUninitialized.size() || contents.size() == kUninitialized.size() + 1;
  if (contents.back() == '\n') contents.remove_suffix(1);
  if (contents == kUninitialized) return Unexpected{Cause::uninitialized};
  if (sized_as_uninitialized) return Unexpected{Cause::misspelled_uninitialized};
  const auto id = spelling == Spelling::digits ? parse_hex_id128(contents) : parse_uuid(contents);
  if (!id) return Unexpected{Cause::not_an_identifier};
  for (const uint8_t byte : *id) {
    if (byte != 0) return *id;
  }
  return Unexpected{Cause::empty};
}

Expected<Id128, Failure> read_id128(const char* path, Spelling spelling, const Interruptions& interruptions) {
  // One byte more than a file may hold, which tells of one that holds more.
  std::array<char, most_of_a_file(Spelling::uuid) + 1> room{};
  const auto size = read_file_into(path, std::span(room).first(most_of_a_file(spelling) + 1), interruptions);
  if (!size) return Unexpected{size.error()};
  const auto id = judge_id128({room.data(), *size}, spelling);
  if (!id) return Unexpected{contents_failure(id.error(), path, spelling)};
  return *id;
}

namespace {

// The file was not there to open.
bool is_missing(const Failure& failure) { return failure.cause == Cause::open && failure.number == ENOENT; }

}  // namespace

Expected<Id128, Failure> read_checked_id(const char* systemd_path, const char* dbus_path,
                                         const Interruptions& interruptions) {
  auto id = read_id128(systemd_path, Spelling::digits, interruptions);
  if (id || !is_missing(id.error())) return id;
  auto copy = read_id128(dbus_path, Spelling::digits, interruptions);
  if (copy || was_ended(copy.error())) return copy;
  return id;
}

Expected<Id128, Failure> get_checked_id(const Interruptions& interruptions) {
  return read_checked_id(kSystemdPath, kDbusPath, interruptions);
}

Expected<Id128, Failure> get_boot_id(const Interruptions& interruptions) {
  auto id = read_id128(kBootIdPath, Spelling::uuid, interruptions);
  if (id || !is_missing(id.error())) return id;
  const auto proc = platform::is_proc_file_system("/proc");
  if (proc && *proc) return id;
  return Unexpected{contents_failure(Cause::no_proc, kBootIdPath, Spelling::uuid)};
}

}  // namespace machineid::detail
