// SPDX-License-Identifier: MIT
// The checked identifiers and their HMAC keys, each kept for the life of the process once found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "id128.h"
#include "result.h"
#include "sha256.h"

namespace machineid::detail {

// What watches a slot's value being written, word by word: nothing, but in the tests.
struct Unwatched {
  template <class Slot>
  static void wrote_a_word(const Slot& /*slot*/) {}
};

// A value found once and then kept: empty until a call finds one, then written once by that call,
// and read by every later call. A call that finds the slot being written by another uses its own,
// and a child forked while a parent's thread was writing finds it anew on each call: both are right,
// only slower, and no call ever waits for another. Defined in the header, so that the load that
// finds a kept value is inlined into each call.
//
// The value is held as machine words, each written and read by an atomic operation of its own,
// which the state orders: a compiler may load a slot's value before it knows that the slot is kept
// (it does, choosing between two slots without a branch), and a plain load there would race with
// the thread that writes it. Words of the machine's size are atomic without a lock on every machine.
template <class T, class Watch = Unwatched>
class Kept {
  static_assert(std::is_trivially_copyable_v<T>);
  // NOLINTNEXTLINE(bugprone-dynamic-static-initializers): a constant expression, of a template
  static constexpr size_t kWords = (sizeof(T) + sizeof(uintptr_t) - 1) / sizeof(uintptr_t);

 public:
  // The kept value, or nothing when none is kept yet.
  [[nodiscard]] std::optional<T> get() const {
    if (state_.load(std::memory_order_acquire) != kKept) return std::nullopt;
    uintptr_t words[kWords];
    for (size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_relaxed);
    T value;
    std::memcpy(&value, words, sizeof value);
    return value;
  }
  // Keeps `value` unless a value is kept already, or another thread is keeping one.
  void offer(const T& value) {
    int state = kEmpty;
    if (state_.compare_exchange_strong(state, kWriting, std::memory_order_acquire)) {
      uintptr_t words[kWords] = {};
      std::memcpy(words, &value, sizeof value);
      for (size_t i = 0; i < kWords; ++i) {
        words_[i].store(words[i], std::memory_order_relaxed);
        Watch::wrote_a_word(*this);
      }
      state_.store(kKept, std::memory_order_release);
    }
  }

 private:
  enum : int { kEmpty, kWriting, kKept };  // NOLINT(performance-enum-size): the atomic holds an int
  std::atomic<int> state_{kEmpty};
  std::atomic<uintptr_t> words_[kWords] = {};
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
  if (const auto id = kept(identity).id.get()) return *id;
  return find_id(identity, interruptions);
}

// The HMAC key of the identifier, made and kept the first time an app-specific identifier needs it.
Expected<HmacKey, Failure> key_of(Identity identity, const Interruptions& interruptions = {});

}  // namespace machineid::detail
