// SPDX-License-Identifier: MIT
// The kept value: offered once, kept once, and never handed out before it is whole.
#include "kept.h"

#include <gtest/gtest.h>

namespace {

using machineid::detail::Kept;

// A value whose assignment asks the slot that is being written what it would hand out meanwhile,
// as another thread would in the middle of the write.
struct Watched;
Kept<Watched>* watched_slot = nullptr;
bool handed_out_while_written = false;

struct Watched {
  int value = 0;
  Watched() = default;
  explicit Watched(int v) : value(v) {}
  Watched(const Watched&) = default;
  Watched& operator=(const Watched& other) {
    value = other.value;
    if (watched_slot != nullptr && watched_slot->get() != nullptr) handed_out_while_written = true;
    return *this;
  }
};

TEST(Kept, HandsOutNothingBeforeTheValueIsWholeAndKeepsTheFirstOffer) {
  Kept<Watched> slot;
  watched_slot = &slot;
  EXPECT_EQ(slot.get(), nullptr);
  slot.offer(Watched(1));
  EXPECT_FALSE(handed_out_while_written) << "the slot handed out its value while it was being written";
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ(slot.get()->value, 1);
  slot.offer(Watched(2));
  EXPECT_EQ(slot.get()->value, 1) << "a later offer replaced the kept value";
  watched_slot = nullptr;
}

}  // namespace
