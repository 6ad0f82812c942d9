// SPDX-License-Identifier: MIT
// Trimming: which bytes at the ends are white space, and that everything else passes unchanged.
#include "trim.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lookup_cases.h"
#include "white_space_oracle.h"

namespace {

TEST(TrimWhiteSpace, RemovesOnlyTheWhiteSpaceListAtTheEnds) {
  for (const auto& c : testing_cases::kTrimmed) {
    SCOPED_TRACE(testing::PrintToString(c.contents));
    const std::string_view got = machineid::detail::trim_white_space(c.contents);
    EXPECT_EQ(got, c.id);
    // The result is a slice of the input, not a copy.
    EXPECT_GE(got.data(), c.contents.data());
    EXPECT_LE(got.data() + got.size(), c.contents.data() + c.contents.size());
  }
}

// Each white-space character of more than one byte, with one of its bytes made into one that cannot
// stand there (a lead byte where a continuation byte must, or the reverse, or one that is never
// UTF-8), at the start, at the end, and at both: no such bytes are white space, and nothing is
// trimmed.
TEST(TrimWhiteSpace, KeepsEveryBrokenFormOfAWhiteSpaceCharacter) {
  for (const std::string_view white : oracle::kWhiteSpaceBytes) {
    for (size_t at = 0; at < white.size() && white.size() > 1; ++at) {
      for (const char wrong : {'\x00', '\x41', '\x80', '\xC0', '\xE2', '\xFF'}) {
        std::string broken(white);
        if (broken[at] == wrong) continue;
        broken[at] = wrong;
        // Unless the change made another white-space character, or left one at an end.
        if (oracle::leading_white_space(broken) != 0 || oracle::trailing_white_space(broken) != 0) continue;
        for (const std::string& input : {broken + "id", "id" + broken, broken + "id" + broken}) {
          SCOPED_TRACE(testing::PrintToString(input));
          EXPECT_EQ(machineid::detail::trim_white_space(input), input);
        }
      }
    }
  }
}

// The code point `c` in UTF-8.
std::string utf8_of(char32_t c) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F))};
  if (c < 0x10000) return {byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
  return {byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
}

// Every code point up to one past the last white-space character, as the oracle's list of their bytes has it.
TEST(IsWhiteSpace, MatchesTheListAtItsEdges) {
  for (char32_t c = 0; c <= 0x3001; ++c) {
    const std::string bytes = utf8_of(c);
    const bool want = oracle::leading_white_space(bytes) == bytes.size();
    EXPECT_EQ(machineid::detail::is_white_space(c), want) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(machineid::detail::is_white_space(0x10FFFF));
}

}  // namespace
