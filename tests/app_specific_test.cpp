// SPDX-License-Identifier: MIT
// The app-specific identifier's parts: which identifiers parse, and the derivation itself.
#include "app_specific.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace detail = machineid::detail;

std::optional<std::string> hex(const std::optional<detail::Id128>& id) {
  if (!id) return std::nullopt;
  const detail::Id128Text text = detail::hex_of(*id);
  return std::string(text.data(), text.size());
}

TEST(AppId, ParsesHexadecimalDigitsOrAUuidInEitherCase) {
  const std::string id = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";
  const struct {
    std::string text;
    std::optional<std::string> app_id;      // what it parses to as an app ID
    std::optional<std::string> machine_id;  // as a machine identifier, which takes no dashes
  } cases[] = {
      {id, id, id},
      {"8E5C8F2A7E0D4C42A1C2B3D4E5F60718", id, id},
      {"8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718", id, std::nullopt},
      {"8E5C8F2A-7e0d-4C42-a1c2-B3D4E5F60718", id, std::nullopt},
      {"00000000000000000000000000000000", "00000000000000000000000000000000", "00000000000000000000000000000000"},
      {"", std::nullopt, std::nullopt},
      {id.substr(1), std::nullopt, std::nullopt},  // 31 digits
      {id + "0", std::nullopt, std::nullopt},      // 33 digits
      {"8e5c8f2a7e0d4c42a1c2b3d4e5f6071g", std::nullopt, std::nullopt},
      {"8e5c8f2a-7e0d-4c42-a1c2_b3d4e5f60718", std::nullopt, std::nullopt},
      {"8e5c8f2a7-e0d-4c42-a1c2-b3d4e5f60718", std::nullopt, std::nullopt},  // a dash out of place
      {"{8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f607}", std::nullopt, std::nullopt},
      {" 8e5c8f2a7e0d4c42a1c2b3d4e5f6071", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hex(detail::parse_app_id(c.text)), c.app_id);
    EXPECT_EQ(hex(detail::parse_hex_id128(c.text)), c.machine_id);
  }
}

// HMAC-SHA256 keyed with the machine's bytes over the application's, marked as a version-4 UUID.
TEST(AppSpecificId, IsTheKeyedHashMarkedAsAVersion4Uuid) {
  const struct {
    const char* machine;
    const char* app;
    const char* want;
  } cases[] = {
      {"3d1219c7c4c5404aaa1f6d2a48adfda4", "8e5c8f2a7e0d4c42a1c2b3d4e5f60718", "ee17e95a45e449289743327de8506eb9"},
      {"00000000000000000000000000000000", "ffffffffffffffffffffffffffffffff", "293531bbb4264fd5945915d35fceee6e"},
      {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000", "6d1fdc6260764504af9dcd55c010eddd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app);
    const auto id = detail::app_specific_id(*detail::parse_hex_id128(c.machine), *detail::parse_hex_id128(c.app));
    EXPECT_EQ(hex(id), c.want);
    EXPECT_EQ(id[6] >> 4, 4);       // version 4
    EXPECT_EQ(id[8] & 0xC0, 0x80);  // the variant of RFC 4122
  }
}

}  // namespace
