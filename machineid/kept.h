// SPDX-License-Identifier: MIT
// The checked identifiers and their HMAC keys, each kept for the life of the process once found.
#pragma once

#include <atomic>
#include <cstdint>

#include "id128.h"
#include "result.h"
#include "sha256.h"

namespace machineid::detail {

// A value found once and then kept: empty until a call finds one, then written once by that call,
// and read by every later call. A call that finds the slot being written by another uses its own,
// and a child forked while a parent's thread was writing finds it anew on each call: both are right,
// only slower, and no call ever waits for another. Defined in the header, so that the load that
// finds a kept value is inlined into each call.
template <class T>
class Kept {
 public:
  // The kept value, or null when none is kept yet.
  [[nodiscard]] const T* get() const { return state_.load(std::memory_order_acquire) == kKept ? &value_ : nullptr; }
  // Keeps `value` unless a value is kept already, or another thread is keeping one.
  void offer(const T& value) {
    int state = kEmpty;
    if (state_.compare_exchange_strong(state, kWriting, std::memory_order_acquire)) {
      value_ = value;
      state_.store(kKept, std::memory_order_release);
    }
  }

 private:
  enum : int { kEmpty, kWriting, kKept };  // NOLINT(performance-enum-size): the atomic holds an int
  std::atomic<int> state_{kEmpty};
  T value_{};
};

// Which identifier: the machine's, or the one the kernel gives this boot.
enum class Identity : uint8_t { machine, boot };

// The identifier and its HMAC key, kept apart: the key costs two SHA-256 compressions, which only an
// app-specific identifier needs.
struct KeptIdentity {
  Kept<Id128> id;
  Kept<HmacKey> key;
};
inline constinit KeptIdentity kept_machine;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
inline constinit KeptIdentity kept_boot;     // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

inline KeptIdentity& kept(Identity identity) { return identity == Identity::machine ? kept_machine : kept_boot; }

// Reads the identifier now, from its file (the machine's: get_checked_id(); the boot's:
// get_boot_id()), and keeps it unless one is kept already. A failure is never kept, so that a call
// after one reads the file again, and sees an identifier as soon as one is written.
// Its reads read as `interruptions` says.
Expected<Id128, Failure> find_id(Identity identity, const Interruptions& interruptions = {});

// The kept identifier, or else the one found now: no more than a load once one is kept.
inline Expected<Id128, Failure> kept_or_found_id(Identity identity, const Interruptions& interruptions = {}) {
  if (const Id128* id = kept(identity).id.get()) return *id;
  return find_id(identity, interruptions);
}

// The HMAC key of the identifier, made and kept the first time an app-specific identifier needs it.
Expected<HmacKey, Failure> key_of(Identity identity, const Interruptions& interruptions = {});

}  // namespace machineid::detail
