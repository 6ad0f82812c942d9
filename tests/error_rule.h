// SPDX-License-Identifier: MIT
// The rule the command's error descriptions follow, applied to the C library's own texts.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace testing_support {

// The C library's text for 1 to 132 (in the C locale, which a test starts in) with the first letter
// lowered unless the first two are capitals; 116 has a text of its own; 41, 58 and every other
// number read "errno N".
inline std::string expected_description(int number) {
  if (number < 1 || number > 132 || number == 41 || number == 58) return "errno " + std::to_string(number);
  if (number == 116) return "stale NFS file handle";
  std::string text = std::strerror(number);
  const auto upper = [&](size_t i) { return std::isupper(static_cast<unsigned char>(text[i])) != 0; };
  if (!(upper(0) && upper(1))) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace testing_support
