// SPDX-License-Identifier: MIT
// The app-specific identifier's derivation: the keyed hash of the machine identifier, marked as a UUID.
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

// HMAC-SHA256 keyed with the machine's bytes over the application's, marked as a version-4 UUID.
TEST(AppSpecificId, IsTheKeyedHashMarkedAsAVersion4Uuid) {
  const struct {
    const char* machine;
    const char* app;
    const char* want;
  } cases[] = {
      {"0123456789abcdeffedcba9876543210", "8e5c8f2a7e0d4c42a1c2b3d4e5f60718", "cafdf9412a5d4ba8bef9b6409640d578"},
      {"00000000000000000000000000000000", "ffffffffffffffffffffffffffffffff", "293531bbb4264fd5945915d35fceee6e"},
      {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000", "6d1fdc6260764504af9dcd55c010eddd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app);
    const auto id =
        detail::app_specific_id(detail::hmac_key(*detail::parse_hex_id128(c.machine)), *detail::parse_hex_id128(c.app));
    EXPECT_EQ(hex(id), c.want);
    EXPECT_EQ(id[6] >> 4, 4);       // version 4
    EXPECT_EQ(id[8] & 0xC0, 0x80);  // the variant of RFC 4122
  }
}

}  // namespace
