// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104), small enough to read and usable at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "sha256_instructions.h"

namespace machineid::detail {

using Digest = std::array<uint8_t, 32>;

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
inline constexpr std::array<uint32_t, 64> kSha256Rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// A SHA-256 computation: update() with the message in any number of pieces, then finish().
class Sha256 {
 public:
  static constexpr size_t kBlockSize = 64;

  constexpr void update(std::span<const uint8_t> bytes) {
    length_ += bytes.size();
    while (!bytes.empty()) {
      const size_t n = bytes.size() < kBlockSize - filled_ ? bytes.size() : kBlockSize - filled_;
      std::copy_n(bytes.begin(), n, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
      filled_ += n;
      bytes = bytes.subspan(n);
      if (filled_ == kBlockSize) compress();
    }
  }
  constexpr void update(std::string_view text) {
    for (const char c : text) {
      const auto byte = static_cast<uint8_t>(c);
      update(std::span<const uint8_t>(&byte, 1));
    }
  }

  // Returns the digest of everything updated so far; the computation is spent afterwards.
  constexpr Digest finish() {
    const uint64_t bits = length_ * 8;
    // A 1 bit, zeros up to 8 bytes short of a block's end, and the length in bits, big-endian.
    block_[filled_++] = 0x80;
    if (filled_ > kBlockSize - 8) {
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end(), uint8_t{0});
      compress();
    }
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end() - 8, uint8_t{0});
    for (size_t i = 0; i < 8; ++i) block_[kBlockSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    compress();
    Digest digest{};
    for (size_t i = 0; i < state_.size(); ++i) {
      for (size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
    }
    return digest;
  }

  // Mixes a block into a state in plain code: what every machine without SHA-256 instructions, and
  // the compiler, run.
  static constexpr void compress_portably(std::array<uint32_t, 8>& state,
                                          const std::array<uint8_t, kBlockSize>& block) {
    std::array<uint32_t, 64> w;  // NOLINT(cppcoreguidelines-pro-type-member-init): each is set before it is read
    if (std::is_constant_evaluated()) {
      for (size_t i = 0; i < 16; ++i) {
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
               uint32_t{block[4 * i + 3]};
      }
    } else {
      // The same words, as one load each, and a byte swap on a little-endian machine.
      std::memcpy(w.data(), block.data(), kBlockSize);
      if constexpr (std::endian::native == std::endian::little) {
        for (size_t i = 0; i < 16; ++i) w[i] = __builtin_bswap32(w[i]);
      }
    }
    for (size_t i = 16; i < 64; ++i) {
      // The rotations by 7 and 18 (and by 17 and 19) as one chain, as in a round.
      const uint32_t s0 = rotate(w[i - 15] ^ rotate(w[i - 15], 11), 7) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotate(w[i - 2] ^ rotate(w[i - 2], 2), 17) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state;
    for (size_t i = 0; i < 64; i += 8) {
      round(a, b, c, d, e, f, g, h, kSha256Rounds[i] + w[i]);
      round(h, a, b, c, d, e, f, g, kSha256Rounds[i + 1] + w[i + 1]);
      round(g, h, a, b, c, d, e, f, kSha256Rounds[i + 2] + w[i + 2]);
      round(f, g, h, a, b, c, d, e, kSha256Rounds[i + 3] + w[i + 3]);
      round(e, f, g, h, a, b, c, d, kSha256Rounds[i + 4] + w[i + 4]);
      round(d, e, f, g, h, a, b, c, kSha256Rounds[i + 5] + w[i + 5]);
      round(c, d, e, f, g, h, a, b, kSha256Rounds[i + 6] + w[i + 6]);
      round(b, c, d, e, f, g, h, a, kSha256Rounds[i + 7] + w[i + 7]);
    }
    const std::array<uint32_t, 8> mixed = {a, b, c, d, e, f, g, h};
    for (size_t i = 0; i < state.size(); ++i) state[i] += mixed[i];
  }

 private:
  static constexpr uint32_t rotate(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

  // One round: the working variables in their places for this round, and the round's constant
  // plus its word of the schedule. Only d and h change; the next round takes the eight in new
  // places, so that they trade places by name rather than by moves.
  [[gnu::always_inline]] static constexpr void round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e,
                                                     uint32_t f, uint32_t g, uint32_t& h, uint32_t constant_and_word) {
    // The rotations by 6, 11 and 25 of e as one chain (and by 2, 13 and 22 of a), which takes fewer
    // instructions where a rotation overwrites its operand.
    const uint32_t t1 = h + rotate(e ^ rotate(e ^ rotate(e, 14), 5), 6) + (g ^ (e & (f ^ g))) + constant_and_word;
    const uint32_t t2 = rotate(a ^ rotate(a ^ rotate(a, 9), 11), 2) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
  }

  // Mixes the full block into the state, with the processor's instructions where it has them.
  constexpr void compress() {
    if (std::is_constant_evaluated() || !compress_with_sha_instructions(state_, block_.data())) {
      compress_portably(state_, block_);
    }
    filled_ = 0;
  }

  // The first 32 bits of the fractional parts of the square roots of the first 8 primes.
  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, kBlockSize> block_{};
  size_t filled_ = 0;
  uint64_t length_ = 0;
};

constexpr Digest sha256(std::span<const uint8_t> message) {
  Sha256 hash;
  hash.update(message);
  return hash.finish();
}

// An HMAC-SHA256 key, ready for use: the hash states after its inner and after its outer pad, so
// that a message costs only the hashing of the message and of the inner digest.
struct HmacKey {
  Sha256 inner;
  Sha256 outer;
};

// Prepares `key`; a key longer than a block is hashed first.
constexpr HmacKey hmac_key(std::span<const uint8_t> key) {
  std::array<uint8_t, Sha256::kBlockSize> padded{};
  if (key.size() > padded.size()) {
    const Digest hashed = sha256(key);
    for (size_t i = 0; i < hashed.size(); ++i) padded[i] = hashed[i];
  } else {
    for (size_t i = 0; i < key.size(); ++i) padded[i] = key[i];
  }
  std::array<uint8_t, Sha256::kBlockSize> inner_pad{};
  std::array<uint8_t, Sha256::kBlockSize> outer_pad{};
  for (size_t i = 0; i < padded.size(); ++i) {
    inner_pad[i] = static_cast<uint8_t>(padded[i] ^ 0x36U);
    outer_pad[i] = static_cast<uint8_t>(padded[i] ^ 0x5cU);
  }
  HmacKey prepared;
  prepared.inner.update(inner_pad);
  prepared.outer.update(outer_pad);
  return prepared;
}

// HMAC-SHA256 of `message` under the prepared `key` (RFC 2104): the hash of the outer pad and of
// the hash of the inner pad and the message.
constexpr Digest hmac_sha256(const HmacKey& key, std::span<const uint8_t> message) {
  Sha256 inner = key.inner;
  inner.update(message);
  const Digest inner_digest = inner.finish();
  Sha256 outer = key.outer;
  outer.update(inner_digest);
  return outer.finish();
}

constexpr Digest hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  return hmac_sha256(hmac_key(key), message);
}

}  // namespace machineid::detail
