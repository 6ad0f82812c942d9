// SPDX-License-Identifier: MIT
// The app-specific identifier: a keyed hash of the checked machine identifier, for an application
// to send in its place.
#include "app_specific.h"

#include <cerrno>

#include "kept.h"

namespace machineid::detail {

Id128 app_specific_id(const HmacKey& machine, const Id128& app) {
  const Digest digest = hmac_sha256(machine, app);
  Id128 id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = digest[i];
  id[6] = static_cast<uint8_t>((id[6] & 0x0FU) | 0x40U);  // version 4
  id[8] = static_cast<uint8_t>((id[8] & 0x3FU) | 0x80U);  // the variant of RFC 4122
  return id;
}

Text& operator<<(Text& out, const AppSpecificFailure& failure) {
  if (failure.bad_app_id) return out << "machineid: the app ID is neither 32 hexadecimal digits nor a UUID";
  return out << failure.machine;
}

int error_number(const AppSpecificFailure& failure) {
  return failure.bad_app_id ? EINVAL : error_number(failure.machine);
}

Expected<Id128, Id128Failure> get_app_specific_id(const Id128& app) {
  return with_checked_machine([&app](const CheckedMachine& machine) { return app_specific_id(machine.key, app); });
}

Expected<Id128Text, AppSpecificFailure> get_app_specific_id(std::string_view app_id) {
  const auto app = parse_id128(app_id);
  if (!app) return Unexpected{AppSpecificFailure{true, {}}};
  const auto id = get_app_specific_id(*app);
  if (!id) return Unexpected{AppSpecificFailure{false, id.error()}};
  return hex_of(*id);
}

}  // namespace machineid::detail
