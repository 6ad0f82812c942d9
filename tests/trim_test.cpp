// SPDX-License-Identifier: MIT
// Trimming: which bytes at the ends are white space, and that everything else passes unchanged.
#include "trim.h"

#include <gtest/gtest.h>

#include <string_view>

#include "lookup_cases.h"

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

TEST(IsWhiteSpace, MatchesTheListAtItsEdges) {
  for (char32_t c = 0; c <= 0x3001; ++c) {
    const bool want = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                      (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                      c == 0x3000;
    EXPECT_EQ(machineid::detail::is_white_space(c), want) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(machineid::detail::is_white_space(0x10FFFF));
}

}  // namespace
