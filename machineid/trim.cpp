// SPDX-License-Identifier: MIT
// Removal of Unicode white space from both ends of an identifier's bytes.
#include "trim.h"

namespace machineid::detail {
namespace {

// The Unicode White_Space property, as ranges of code points in ascending order.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kWhiteSpace[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// A decoded character: its code point and the number of bytes it took; size 0 when the bytes do
// not form a valid UTF-8 character.
struct Decoded {
  char32_t code_point;
  size_t size;
};

constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character that starts `bytes` and takes all of them.
constexpr Decoded decode_whole(std::string_view bytes) {
  constexpr Decoded kInvalid{0, 0};
  if (bytes.empty()) return kInvalid;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t size = 0;
  char32_t code_point = 0;
  char32_t least = 0;  // the smallest code point that needs `size` bytes: fewer would be overlong
  if (lead < 0x80) return bytes.size() == 1 ? Decoded{lead, 1} : kInvalid;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, code_point = lead & 0x1FU, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, code_point = lead & 0x0FU, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, code_point = lead & 0x07U, least = 0x10000;
  } else {
    return kInvalid;
  }
  if (bytes.size() != size) return kInvalid;
  for (size_t i = 1; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) return kInvalid;
    code_point = (code_point << 6U) | (byte & 0x3FU);
  }
  if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return kInvalid;
  return {code_point, size};
}

// The character at the start of `bytes`.
constexpr Decoded decode_first(std::string_view bytes) {
  if (bytes.empty()) return {0, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t size = 4;
  if (lead < 0xC0) {
    size = 1;
  } else if (lead < 0xE0) {
    size = 2;
  } else if (lead < 0xF0) {
    size = 3;
  }
  return decode_whole({bytes.data(), size < bytes.size() ? size : bytes.size()});
}

// The character at the end of `bytes`: it begins at the nearest byte before the end that is not
// a continuation byte, looking back no further than the longest character.
constexpr Decoded decode_last(std::string_view bytes) {
  constexpr size_t kLongest = 4;
  size_t start = bytes.size();
  while (start > 0 && bytes.size() - start < kLongest) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(bytes[start]))) break;
  }
  return decode_whole({bytes.data() + start, bytes.size() - start});
}

}  // namespace

bool is_white_space(char32_t code_point) {
  for (const Range& r : kWhiteSpace) {
    if (code_point < r.first) return false;
    if (code_point <= r.last) return true;
  }
  return false;
}

std::string_view trim_white_space(std::string_view bytes) {
  for (Decoded c = decode_first(bytes); c.size != 0 && is_white_space(c.code_point); c = decode_first(bytes)) {
    bytes.remove_prefix(c.size);
  }
  for (Decoded c = decode_last(bytes); c.size != 0 && is_white_space(c.code_point); c = decode_last(bytes)) {
    bytes.remove_suffix(c.size);
  }
  return bytes;
}

}  // namespace machineid::detail
