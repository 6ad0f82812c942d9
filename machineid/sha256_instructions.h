// SPDX-License-Identifier: MIT
// SHA-256's compression by the processor's own instructions, where it has them.
#pragma once

#include <array>
#include <cstdint>

namespace machineid::detail {

#if defined(__x86_64__)
// Mixes the 64 bytes at `block` into `state` as one SHA-256 compression, with x86-64's SHA
// extensions, and returns true; returns false and leaves `state` alone where the processor has
// none. The processor is asked once a process.
bool compress_with_sha_instructions(std::array<uint32_t, 8>& state, const uint8_t* block);
#else
inline bool compress_with_sha_instructions(std::array<uint32_t, 8>& /*state*/, const uint8_t* /*block*/) {
  return false;
}
#endif

}  // namespace machineid::detail
