// SPDX-License-Identifier: MIT
// SHA-256's compression by the processor's instructions against the plain code's.
#include "sha256_instructions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "sha256.h"

namespace {

// Where the processor has SHA-256 instructions, they mix a block into a state as the plain code
// does, for any state and any block. (The hashes of the examples go through them there too.)
TEST(Sha256Instructions, MixABlockAsThePlainCodeDoes) {
  std::mt19937 random(20261220);
  std::array<uint32_t, 8> state{};
  std::array<uint8_t, machineid::detail::Sha256::kBlockSize> block{};
  for (int n = 0; n < 2000; ++n) {
    for (uint32_t& word : state) word = static_cast<uint32_t>(random());
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
    std::array<uint32_t, 8> by_instructions = state;
    if (!machineid::detail::compress_with_sha_instructions(by_instructions, block.data()))
      GTEST_SKIP() << "the processor has no SHA-256 instructions";
    std::array<uint32_t, 8> plain = state;
    machineid::detail::Sha256::compress_portably(plain, block);
    ASSERT_EQ(by_instructions, plain) << "block " << n;
  }
}

}  // namespace
