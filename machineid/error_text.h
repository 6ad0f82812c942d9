// SPDX-License-Identifier: MIT
// Texts for the user: a fixed-capacity text builder and the description of each error number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace machineid::detail {

// An array, not a pointer: a pointer in data would need a load-time relocation.
inline constexpr char kHexDigits[] = "0123456789abcdef";

// Text built in place, without allocating; what does not fit is cut off. Small, as it lives on the
// stack of the paths that fail, which must run wherever a successful run does: room for any
// failure's text, and for a stack dump in pieces.
class Text {
 public:
  static constexpr size_t kCapacity = 512;

  [[nodiscard]] std::string_view view() const;
  [[nodiscard]] size_t room() const { return kCapacity - size_; }
  void clear() { size_ = 0; }
  Text& operator<<(std::string_view s);
  // Numbers are of the machine's word, whose division every machine has an instruction for: a
  // wider one would need a helper of the compiler's on 32-bit machines.
  Text& operator<<(uintptr_t number);               // in decimal
  Text& hex(uintptr_t number);                      // as 0x and lower-case hexadecimal digits
  Text& hex(std::span<const unsigned char> bytes);  // two lower-case hexadecimal digits a byte

 private:
  Text& digits(uintptr_t number, unsigned base);  // base 10 or 16

  std::array<char, kCapacity> data_;  // NOLINT(cppcoreguidelines-pro-type-member-init): only size_ bytes are read
  size_t size_ = 0;
};

// An errno value, to be shown as its description.
struct ErrorNumber {
  int number;
};

// The fixed description of `number` ("no such file or directory" for 2), or "" when the number has
// none.
std::string_view error_description(int number);

// Appends the description of `error`, or "errno N" when it has none.
Text& operator<<(Text& out, ErrorNumber error);

}  // namespace machineid::detail
