// SPDX-License-Identifier: MIT
// The checked identifier and its HMAC key, kept for the life of the process once found.
#include "kept.h"

namespace machineid::detail {

Expected<CheckedMachine, Id128Failure> find_checked_machine() {
  const auto id = get_checked_id();
  if (!id) return Unexpected{id.error()};
  const CheckedMachine found{*id, hmac_key(*id)};
  int state = KeptSlot::kEmpty;
  if (kept_slot.state.compare_exchange_strong(state, KeptSlot::kWriting, std::memory_order_acquire)) {
    kept_slot.machine = found;
    kept_slot.state.store(KeptSlot::kKept, std::memory_order_release);
  }
  return found;
}

}  // namespace machineid::detail
