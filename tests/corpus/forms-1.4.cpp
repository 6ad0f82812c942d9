// SPDX-License-Identifier: MIT
// What a program of 1.4 wrote with an Id128, whose error was a std::error_code, each form with its
// meaning checked: every form but one, which a literal type cannot keep (docs/library.md says which,
// and what to write instead).
#include <machineid/machineid.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <tuple>

namespace {

int failures = 0;
void expect(bool held) { failures += held ? 0 : 1; }

}  // namespace

int main() {
  const std::array<std::uint8_t, 16> bytes = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                              0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  // An aggregate of the bytes and a code, as 1.4's interface made its results.
  machineid::Id128 id{bytes, std::error_code()};
  machineid::Id128 failed{{}, std::error_code(ENOENT, std::system_category())};
  const std::error_code ec = std::make_error_code(std::errc::no_such_file_or_directory);

  // Comparisons with codes, conditions and errc values, in either order.
  expect(id.error == std::error_code());
  expect(std::error_code() == id.error);
  expect(failed.error != std::error_code());
  expect(failed.error == std::error_code(ENOENT, std::system_category()));
  expect(failed.error == ec.default_error_condition());
  expect(failed.error == std::errc::no_such_file_or_directory);
  expect(id.error != ec);

  // std::error_code's members.
  expect(failed.error.value() == ENOENT && failed.error.category() == std::system_category());
  expect(failed.error.default_error_condition() == std::errc::no_such_file_or_directory);
  expect(!failed.error.message().empty());
  expect(static_cast<bool>(failed.error));
  failed.error.clear();
  expect(!failed.error && failed.error.value() == 0);

  // Assigned from a code, and read as one.
  id.error = std::error_code(EACCES, std::system_category());
  const std::error_code copied = id.error;
  expect(copied.value() == EACCES);
  const std::error_code& bound = id.error;  // a copy bound to the reference (see docs/library.md)
  expect(bound == std::errc::permission_denied);

  // The members as a tuple, and taken apart.
  std::array<std::uint8_t, 16> b{};
  std::error_code e;
  std::tie(b, e) = std::tie(id.bytes, id.error);
  expect(b == bytes && e.value() == EACCES);
  expect(std::tie(id.bytes, id.error) == std::tie(id.bytes, id.error));
  auto [taken_bytes, taken_error] = machineid::id128();
  expect(taken_bytes.size() == 16 && (taken_error.value() == 0) == !taken_error);

  // A code of the Lookup and an Id128's error, compared both ways.
  const machineid::Lookup lookup = machineid::get();
  const machineid::Id128 checked = machineid::id128();
  expect((lookup.error == checked.error) == (checked.error == lookup.error));

  // The bytes, as 1.3 filled them through the C function.
  machineid::Id128 filled;
  if (const int error = machineid_id128(filled.bytes.data()); error != 0) {
    filled.error = std::error_code(error, std::system_category());
  }
  expect(filled == checked);
  return failures;
}
