// SPDX-License-Identifier: MIT
// An independent account of the trim, for the unit tests and the fuzzers: the white-space
// characters as the UTF-8 bytes they are written with, matched whole at either end, without
// decoding anything.
#pragma once

#include <string_view>

namespace oracle {

inline constexpr std::string_view kWhiteSpaceBytes[] = {
    "\x09",         "\x0A",         "\x0B",         "\x0C",         "\x0D",         "\x20",         "\xC2\x85",
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// The length of the white-space character that `bytes` starts with, or 0.
inline size_t leading_white_space(std::string_view bytes) {
  for (const std::string_view w : kWhiteSpaceBytes) {
    if (bytes.starts_with(w)) return w.size();
  }
  return 0;
}

// The length of the white-space character that `bytes` ends with, or 0.
inline size_t trailing_white_space(std::string_view bytes) {
  for (const std::string_view w : kWhiteSpaceBytes) {
    if (bytes.ends_with(w)) return w.size();
  }
  return 0;
}

// True when `bytes` is white-space characters only, taken one by one from the front, or from the
// back when `from_back`.
inline bool all_white_space(std::string_view bytes, bool from_back) {
  while (!bytes.empty()) {
    const size_t n = from_back ? trailing_white_space(bytes) : leading_white_space(bytes);
    if (n == 0) return false;
    bytes = from_back ? bytes.substr(0, bytes.size() - n) : bytes.substr(n);
  }
  return true;
}

// Ends the fuzzing run with a finding when `holds` is false.
inline void require(bool holds) {
  if (!holds) __builtin_trap();
}

// The properties every trim must have: one contiguous slice of the input, with neither end a
// white-space character, that trimming again leaves alone, cut from the input by removing only
// white-space characters from each end.
template <class Trim>
void check_trim(std::string_view input, std::string_view got, Trim trim) {
  require(got.data() >= input.data() && got.data() + got.size() <= input.data() + input.size());
  require(leading_white_space(got) == 0 && trailing_white_space(got) == 0);
  const std::string_view again = trim(got);
  require(again.data() == got.data() && again.size() == got.size());
  const auto front = static_cast<size_t>(got.data() - input.data());
  require(all_white_space(input.substr(0, front), false));
  require(all_white_space(input.substr(front + got.size()), true));
}

}  // namespace oracle
