// SPDX-License-Identifier: MIT
// The forms of 1.4's Id128 that C++20 added: designated initializers of the aggregate, and the
// comparisons that C++20 writes in either order.
#include <machineid/machineid.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

int main() {
  constexpr std::array<std::uint8_t, 16> kBytes = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                                   0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  const machineid::Id128 id{.bytes = kBytes};
  const machineid::Id128 failed{.bytes = {}, .error = std::error_code(EIO, std::system_category())};
  constexpr machineid::Id128 kConstant{.bytes = kBytes};
  static_assert(kConstant == machineid::parse("8e5c8f2a7e0d4c42a1c2b3d4e5f60718"));
  const std::error_code ec(EIO, std::system_category());
  const bool held =
      id == kConstant && !id.error && failed.error == ec && ec == failed.error && failed.error != id.error;
  return held ? 0 : 1;
}
