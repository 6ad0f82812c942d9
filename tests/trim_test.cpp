// SPDX-License-Identifier: MIT
// Trimming: which bytes at the ends are white space, and that everything else passes unchanged.
#include "trim.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  std::string want;
};

TEST(TrimWhiteSpace, RemovesOnlyTheWhiteSpaceListAtTheEnds) {
  const Case cases[] = {
      {"", ""},
      {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
      {"\n\n\nid\n\n", "id"},
      {"id\r\n", "id"},
      {"  \t id \v\f\r", "id"},
      {"\n \t\r\n", ""},
      {"one\ntwo\n", "one\ntwo"},
      {" in \t side ", "in \t side"},
      // Two- and three-byte white space: U+0085, U+00A0, U+1680, U+2000, U+200A, U+2028, U+2029,
      // U+202F, U+205F, U+3000.
      {"\xC2\x85\xC2\xA0id\xC2\xA0\xC2\x85", "id"},
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8Aid\xE2\x80\xA8\xE2\x80\xA9", "id"},
      {"\xE2\x80\xAF\xE2\x81\x9Fid\xE3\x80\x80", "id"},
      // Look-alikes that are not in the list stay: U+001C to U+001F, U+180E, U+200B, U+FEFF, U+00A1.
      {"\x1C\x1D\x1E\x1Fid", "\x1C\x1D\x1E\x1Fid"},
      {"\xE1\xA0\x8Eid\xE2\x80\x8B", "\xE1\xA0\x8Eid\xE2\x80\x8B"},
      {"\xEF\xBB\xBFid\xC2\xA1", "\xEF\xBB\xBFid\xC2\xA1"},
      // NUL is not white space, at either end or inside.
      {"\0id\0"s, "\0id\0"s},
      {" \0 "s, "\0"s},
      // A byte that is not a valid character stops the trim at its end.
      {"id\xFF \n", "id\xFF"},
      {" \x80id", "\x80id"},
      {"id \xC2", "id \xC2"},
      {"\xA0 id", "\xA0 id"},
      {"id \xE2\x80", "id \xE2\x80"},
      // Overlong and surrogate encodings are invalid, even of white space: U+0020 in two and in three
      // bytes, U+0085 in three, U+2000 in four.
      {"\xC0\xA0id\xE0\x80\xA0", "\xC0\xA0id\xE0\x80\xA0"},
      {"\xE0\x82\x85id\xF0\x82\x80\x80", "\xE0\x82\x85id\xF0\x82\x80\x80"},
      {"\xED\xA0\x80 id", "\xED\xA0\x80 id"},
      // A valid character before white space at the end stays whole.
      {"id\xF0\x9F\x98\x80\xE3\x80\x80", "id\xF0\x9F\x98\x80"},
      // A stray continuation byte after white space is not white space: the trim stops there.
      {"\xBF\n\xBE", "\xBF\n\xBE"},
      {"id\r\n\x8A\xE2\x80\xA8\n", "id\r\n\x8A"},
      {"id \x80\x80\x80", "id \x80\x80\x80"},
      // A stray lead byte before a white-space character does not swallow it.
      {"id\xE2\xC2\xA0", "id\xE2"},
      {"\xC2\xA0\xE2id", "\xE2id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const std::string_view got = machineid::detail::trim_white_space(c.input);
    EXPECT_EQ(got, c.want);
    // The result is a slice of the input, not a copy.
    EXPECT_GE(got.data(), c.input.data());
    EXPECT_LE(got.data() + got.size(), c.input.data() + c.input.size());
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
