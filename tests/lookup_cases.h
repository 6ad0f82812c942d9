// SPDX-License-Identifier: MIT
// The command's lookup as the tests try it: contents of a machine-ID file and what the trim leaves
// of them, and the two files as they may stand and what the lookup gives. The trim's unit test, the
// library's tests and the end-to-end tests of the command all read these tables.
#pragma once

#include <cerrno>
#include <string_view>

#include "identifier_cases.h"

namespace testing_cases {

// Contents, and the identifier that the trim leaves of them.
struct Trimmed {
  std::string_view contents;
  std::string_view id;
};

inline constexpr Trimmed kTrimmed[] = {
    {"", ""},
    {kIdFile, kId},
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
    {"\0id\0"sv, "\0id\0"sv},
    {" \0 "sv, "\0"sv},
    {"\0id\0x\0"sv, "\0id\0x\0"sv},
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

// What stands at a path of a machine-ID file.
struct AtPath {
  enum Kind : unsigned char { absent, file, folder } kind;
  std::string_view contents;  // a file's
};
inline constexpr AtPath kAbsent{AtPath::absent, {}};
inline constexpr AtPath kFolder{AtPath::folder, {}};
constexpr AtPath file_of(std::string_view contents) { return {AtPath::file, contents}; }

// The two files of the lookup, and what it gives: the identifier, or the failure and its error.
struct Lookup {
  std::string_view name;
  AtPath dbus;  // /var/lib/dbus/machine-id, read first
  AtPath etc;   // /etc/machine-id, read when the first cannot be
  std::string_view id;
  std::string_view failure;  // empty on success
  int error;
};

inline constexpr Lookup kLookups[] = {
    {"both readable: the first wins", file_of(kIdFile), file_of("0123456789abcdef0123456789abcdef\n"), kId, {}, 0},
    {"the first absent", kAbsent, file_of(kIdFile), kId, {}, 0},
    {"the first a folder", kFolder, file_of(kIdFile), kId, {}, 0},
    {"the first empty: the second is not read", file_of(""), file_of(kIdFile), "", {}, 0},
    {"the first only white space", file_of("\n \t\r\n"), file_of(kIdFile), "", {}, 0},
    {"the first absent, the second empty", kAbsent, file_of(""), "", {}, 0},
    {"neither", kAbsent, kAbsent, {}, "machineid: open /etc/machine-id: no such file or directory", ENOENT},
    {"the second a folder", kAbsent, kFolder, {}, "machineid: read /etc/machine-id: is a directory", EISDIR},
    {"both folders", kFolder, kFolder, {}, "machineid: read /etc/machine-id: is a directory", EISDIR},
};

}  // namespace testing_cases
