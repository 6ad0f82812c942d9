// SPDX-License-Identifier: MIT
// The checked identifiers and their HMAC keys, each kept for the life of the process once found.
#include "kept.h"

namespace machineid::detail {

Expected<Id128, Failure> find_id(Identity identity, const Interruptions& interruptions) {
  auto id = identity == Identity::machine ? get_checked_id(interruptions) : get_boot_id(interruptions);
  if (id) kept(identity).id.offer(*id);
  return id;
}

Expected<HmacKey, Failure> key_of(Identity identity, const Interruptions& interruptions) {
  KeptIdentity& slot = kept(identity);
  if (const auto key = slot.key.get()) return *key;
  const auto id = kept_or_found_id(identity, interruptions);
  if (!id) return Unexpected{id.error()};
  // The key of the identifier that is kept, should another thread have kept another one meanwhile.
  const auto kept_id = slot.id.get();
  const HmacKey key = hmac_key(kept_id ? *kept_id : *id);
  if (kept_id) slot.key.offer(key);
  return key;
}

}  // namespace machineid::detail
