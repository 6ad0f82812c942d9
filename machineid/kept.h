// SPDX-License-Identifier: MIT
// The checked identifier and its HMAC key, kept for the life of the process once found.
#pragma once

#include <atomic>

#include "expected.h"
#include "id128.h"
#include "sha256.h"

namespace machineid::detail {

// The checked identifier, with the HMAC-SHA256 key that it is for app-specific identifiers.
struct CheckedMachine {
  Id128 id;
  HmacKey key;
};

// Where the first checked identifier found is kept: empty until a call finds one, then written once
// by that call, and read by every later call. A call that finds the slot being written by another
// uses its own, and a child forked while a parent's thread was writing reads the files on each
// call: both are right, only slower, and no call ever waits for another. Defined here, so that the
// load that finds it is inlined into each call.
struct KeptSlot {
  static constexpr int kEmpty = 0;
  static constexpr int kWriting = 1;
  static constexpr int kKept = 2;
  std::atomic<int> state{kEmpty};
  CheckedMachine machine{};
};
inline constinit KeptSlot kept_slot;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The checked identifier and key that a call of find_checked_machine() kept, or null when none has
// been kept yet. Safe to call from several threads at once, and takes no lock.
inline const CheckedMachine* kept_checked_machine() {
  return kept_slot.state.load(std::memory_order_acquire) == KeptSlot::kKept ? &kept_slot.machine : nullptr;
}

// Reads this machine's checked identifier now, and keeps it with its key unless one is kept
// already, or another thread is keeping one: the first that any call finds is kept, and every
// later call of kept_checked_machine() returns it. A failure is never kept, so that a call after
// one reads the files again, and sees an identifier as soon as one is written. Takes no lock and
// never waits for another thread; holds after fork(), as the child keeps what the parent kept.
Expected<CheckedMachine, Id128Failure> find_checked_machine();

// The kept identifier and key, or else the ones found now: what a call needs, with no more cost
// than a load once an identifier is kept.
template <class Use>
auto with_checked_machine(Use use) -> Expected<decltype(use(CheckedMachine{})), Id128Failure> {
  if (const CheckedMachine* kept = kept_checked_machine()) return use(*kept);
  const auto found = find_checked_machine();
  if (!found) return Unexpected{found.error()};
  return use(*found);
}

}  // namespace machineid::detail
