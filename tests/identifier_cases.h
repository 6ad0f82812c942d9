// SPDX-License-Identifier: MIT
// The identifiers the tests try, each with what it is: the contents of a machine-ID file or of the
// kernel's file of the boot identifier and what systemd makes of them, and identifiers written as
// text and what they parse to. The unit tests, the library's tests and the comparison with
// libsystemd all read these tables.
#pragma once

#include <string>
#include <string_view>

namespace testing_cases {

using namespace std::string_view_literals;

// What systemd makes of the contents of a file of an identifier.
enum class Judged {
  identifier,     // the identifier in either case, then one line feed or nothing; not all zeros
  empty,          // nothing, or an identifier of zeros: ENOMEDIUM
  uninitialized,  // "uninitialized", which a system writes before it has an identifier: ENOPKG
  misspelled,     // 13 or 14 bytes, as "uninitialized" with its line feed or without, but not it:
                  // EINVAL (from systemd 257; older ones say EINVAL for every invalid contents)
  invalid,        // anything else: EUCLEAN
};

struct IdFile {
  std::string_view contents;
  Judged judged;
  std::string_view id;   // the identifier, in lower case, when the contents are one
  std::string_view app;  // and its identifier for the application kAppId, as systemd-id128 gives it
};

// The application whose identifiers the tests ask for; a machine identifier, and its identifier for
// that application. Every identifier of the tests is made up, as this one's digits show: none is a
// real machine's, which machine-id(5) asks to be kept confidential.
inline constexpr std::string_view kAppId = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";
inline constexpr std::string_view kId = "0123456789abcdeffedcba9876543210";
inline constexpr std::string_view kIdFile = "0123456789abcdeffedcba9876543210\n";  // as a machine-ID file holds it
inline constexpr std::string_view kAppOfId = "cafdf9412a5d4ba8bef9b6409640d578";

// A machine-ID file, which holds 32 hexadecimal digits.
inline constexpr IdFile kMachineIdFiles[] = {
    {kIdFile, Judged::identifier, kId, kAppOfId},
    {"0123456789abcdeffedcba9876543210", Judged::identifier, kId, kAppOfId},
    {"0123456789ABCDEFFEDCBA9876543210\n", Judged::identifier, kId, kAppOfId},
    {"00000000000000000000000000000001\n", Judged::identifier, "00000000000000000000000000000001",
     "2198aa5d0b114b7887fd4d541cca20b4"},
    {"", Judged::empty},
    {"00000000000000000000000000000000\n", Judged::empty},
    {"00000000000000000000000000000000", Judged::empty},
    {"uninitialized\n", Judged::uninitialized},
    {"uninitialized", Judged::uninitialized},
    {"\n", Judged::invalid},
    {"uninitialized\n\n", Judged::invalid},
    {"uninitialize\n", Judged::misspelled},
    {"uninitialize", Judged::invalid},
    {"Uninitialized\n", Judged::misspelled},
    {"uninitialized ", Judged::misspelled},
    {"0000000000000", Judged::misspelled},
    {"0123456789abcdeffedcba9876543210\n\n", Judged::invalid},
    {"0123456789abcdeffedcba9876543210\r\n", Judged::invalid},
    {"  0123456789abcdeffedcba9876543210\n", Judged::invalid},
    {"0123456789abcdeffedcba9876543210 \n", Judged::invalid},
    {"\n0123456789abcdeffedcba9876543210", Judged::invalid},
    {"123456789abcdeffedcba9876543210\n", Judged::invalid},    // 31 digits
    {"0123456789abcdeffedcba9876543210a\n", Judged::invalid},  // 33 digits
    {"01234567-89ab-cdef-fedc-ba9876543210\n", Judged::invalid},
    {"g123456789abcdeffedcba9876543210", Judged::invalid},
    {"not an identifier\n", Judged::invalid},
    {"0123456789abcdef\0edcba9876543210\n"sv, Judged::invalid},
    {"0123456789abcdeffedcba9876543210\0"sv, Judged::invalid},
};

// The kernel's file of the boot identifier, which holds a UUID; the app-specific identifiers as
// libsystemd's sd_id128_get_boot_app_specific() gives them.
inline constexpr IdFile kBootIdFiles[] = {
    {"01234567-89ab-cdef-fedc-ba9876543210\n", Judged::identifier, kId, kAppOfId},
    {"01234567-89ab-cdef-fedc-ba9876543210", Judged::identifier, kId, kAppOfId},
    {"01234567-89AB-CDEF-FEDC-BA9876543210\n", Judged::identifier, kId, kAppOfId},
    {"00000000-0000-0000-0000-000000000001\n", Judged::identifier, "00000000000000000000000000000001",
     "2198aa5d0b114b7887fd4d541cca20b4"},
    {"", Judged::empty},
    {"00000000-0000-0000-0000-000000000000\n", Judged::empty},
    {"uninitialized\n", Judged::uninitialized},
    {"Uninitialized\n", Judged::misspelled},
    {"\n", Judged::invalid},
    {"0123456789abcdeffedcba9876543210\n", Judged::invalid},  // a machine identifier's digits
    {"01234567-89ab-cdef-fedc-ba9876543210\n\n", Judged::invalid},
    {"01234567-89ab-cdef-fedc-ba9876543210\r\n", Judged::invalid},
    {" 01234567-89ab-cdef-fedc-ba9876543210\n", Judged::invalid},
    {"01234567-89ab-cdef-fedc-ba98765432\n", Judged::invalid},
    {"01234567-89ab-cdef-fedc-ba9876543210a\n", Judged::invalid},
    {"{01234567-89ab-cdef-fedc-ba9876543210}\n", Judged::invalid},
    {"01234567-89ab-cdef-fedc_ba9876543210\n", Judged::invalid},
    {"01234567-89ab-cdef-fedc-ba98765432g0\n", Judged::invalid},
};

// An identifier written as text.
struct IdentifierText {
  std::string_view text;
  std::string_view id;  // the identifier it is, as 32 lower-case digits, or "" when it is none
  bool digits_alone;    // 32 digits without dashes, as a machine-ID file holds them
};

inline constexpr IdentifierText kIdentifierTexts[] = {
    {"8e5c8f2a7e0d4c42a1c2b3d4e5f60718", kAppId, true},
    {"8E5C8F2A7E0D4C42A1C2B3D4E5F60718", kAppId, true},
    {"8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718", kAppId, false},
    {"8E5C8F2A-7e0d-4C42-a1c2-B3D4E5F60718", kAppId, false},
    {"00000000000000000000000000000000", "00000000000000000000000000000000", true},
    {"", "", false},
    {"8e5c8f2a7e0d4c42a1c2b3d4e5f60718\n", "", false},
    {"e5c8f2a7e0d4c42a1c2b3d4e5f60718", "", false},    // 31 digits
    {"8e5c8f2a7e0d4c42a1c2b3d4e5f607180", "", false},  // 33 digits
    {"8e5c8f2a7e0d4c42a1c2b3d4e5f6071g", "", false},
    {"8e5c8f2a-7e0d-4c42-a1c2_b3d4e5f60718", "", false},
    {"8e5c8f2a7-e0d-4c42-a1c2-b3d4e5f60718", "", false},  // a dash out of place
    {"{8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f607}", "", false},
    {"{8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718}", "", false},
    {" 8e5c8f2a7e0d4c42a1c2b3d4e5f6071", "", false},
    {"8e5c8f2a\0e0d4c42a1c2b3d4e5f60718"sv, "", false},
};

// The identifier `id`, 32 digits, as a UUID: 8-4-4-4-12 digits with dashes between.
inline std::string uuid_of(std::string_view id) {
  std::string uuid(id);
  for (const size_t dash : {20, 16, 12, 8}) uuid.insert(dash, 1, '-');
  return uuid;
}

}  // namespace testing_cases
