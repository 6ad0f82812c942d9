// SPDX-License-Identifier: MIT
// The kept value: offered once, kept once, and never handed out before it is whole.
#include "kept.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using machineid::detail::Kept;

// A watch that asks the slot that is being written, after each word, what it would hand out
// meanwhile, as another thread would in the middle of the write.
bool handed_out_while_written = false;
struct AskingWatch {
  template <class Slot>
  static void wrote_a_word(const Slot& slot) {
    if (slot.get()) handed_out_while_written = true;
  }
};

// A value of several words.
struct Watched {
  int value = 0;
  uint64_t more[3] = {};
};

TEST(Kept, HandsOutNothingBeforeTheValueIsWholeAndKeepsTheFirstOffer) {
  Kept<Watched, AskingWatch> slot;
  EXPECT_FALSE(slot.get());
  slot.offer(Watched{1, {2, 3, 4}});
  EXPECT_FALSE(handed_out_while_written) << "the slot handed out its value while it was being written";
  ASSERT_TRUE(slot.get());
  EXPECT_EQ(slot.get()->value, 1);
  EXPECT_EQ(slot.get()->more[2], 4U);
  slot.offer(Watched{2, {}});
  EXPECT_EQ(slot.get()->value, 1) << "a later offer replaced the kept value";
}

}  // namespace
