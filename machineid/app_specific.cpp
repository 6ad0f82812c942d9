// SPDX-License-Identifier: MIT
// The app-specific identifiers: keyed hashes of the checked machine identifier and of the boot's,
// for an application to send in their place.
#include "app_specific.h"

namespace machineid::detail {

Id128 app_specific_id(const HmacKey& key, const Id128& app) {
  const Digest digest = hmac_sha256(key, app);
  Id128 id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = digest[i];
  return as_uuid_v4(id);
}

Expected<Id128, Failure> get_app_specific_id(Identity identity, const Id128& app, const Interruptions& interruptions) {
  const auto key = key_of(identity, interruptions);
  if (!key) return Unexpected{key.error()};
  return app_specific_id(*key, app);
}

Expected<Id128Text, Failure> get_app_specific_id(std::string_view app_id) {
  const auto app = parse_id128(app_id);
  if (!app) return Unexpected{contents_failure(Cause::bad_app_id, nullptr)};
  const auto id = get_app_specific_id(Identity::machine, *app);
  if (!id) return Unexpected{id.error()};
  return hex_of(*id);
}

}  // namespace machineid::detail
