// SPDX-License-Identifier: MIT
// SHA-256's compression by the processor's own instructions, where it has them.
#include "sha256_instructions.h"

#if defined(__x86_64__)

#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
// glibc 2.36 wrote this header in C's words alone, which clang's C++ does not know.
#define _Bool bool  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <cpuid.h>
#endif

#include <atomic>

#include "sha256.h"

namespace machineid::detail {
namespace {

// What the processor said, kept for the process: not asked yet, no SHA extensions, or SHA
// extensions. Two threads that ask at once both get the same answer.
constexpr int kNotAsked = 0;
constexpr int kAbsent = 1;
constexpr int kPresent = 2;
std::atomic<int> sha_instructions{kNotAsked};

bool processor_has_sha_instructions() {
#if __has_include(<sys/platform/x86.h>)
  // The C library asked the processor when the program started. Asking again would cost CPUIDs,
  // which the host of a virtual machine answers in some microseconds each.
  return CPU_FEATURE_ACTIVE(SHA) && CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(SSE4_1);
#else
  constexpr unsigned kSsse3 = 1U << 9;   // CPUID 1, ECX
  constexpr unsigned kSse41 = 1U << 19;  // CPUID 1, ECX
  constexpr unsigned kSha = 1U << 29;    // CPUID 7.0, EBX
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & kSsse3) == 0 || (c & kSse41) == 0) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & kSha) != 0;
#endif
}

// The processor's own instructions, which are what this file is for.
// NOLINTBEGIN(portability-simd-intrinsics)
__attribute__((target("sha,sse4.1,ssse3"))) __m128i load(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// The 64 rounds. The instructions keep the eight working variables as two vectors, A B E F and
// C D G H (high lane first), and each round instruction makes two rounds; the message schedule is
// four vectors of four words, each made from the four before it when its turn comes.
__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::array<uint32_t, 8>& state, const uint8_t* block) {
  // From a b c d and e f g h in memory (lowest lane first) to the instructions' order.
  const __m128i dcba = load(state.data());
  const __m128i hgfe = load(state.data() + 4);
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
  const __m128i abef_before = abef;
  const __m128i cdgh_before = cdgh;

  // The message's words are big-endian.
  const __m128i swap_bytes = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i words[4];
  for (size_t i = 0; i < 4; ++i) words[i] = _mm_shuffle_epi8(load(block + 16 * i), swap_bytes);

#pragma GCC unroll 16
  for (size_t k = 0; k < 16; ++k) {
    const __m128i with_constants = _mm_add_epi32(words[k % 4], load(&kSha256Rounds[4 * k]));
    // Two rounds make the new A B E F, and the old one is the new C D G H; two more, and each
    // vector holds what its name says again.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, with_constants);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(with_constants, 0x0e));
    if (k >= 3 && k < 15) {
      // The words of the next four rounds, 4k+4 on, in the place of those of 4k-12 on, which
      // already hold the part that the words of 4k-8 on give: those of 4k-3 on, and the two
      // before 4k+4, complete them.
      const __m128i& last = words[k % 4];
      __m128i& next = words[(k + 1) % 4];
      next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(last, words[(k + 3) % 4], 4)), last);
    }
    if (k >= 1 && k < 13) {
      // The part of the words of 4k+12 on that these give to those of 4k-4 on, in their place.
      __m128i& earlier = words[(k + 3) % 4];
      earlier = _mm_sha256msg1_epu32(earlier, words[k % 4]);
    }
  }

  abef = _mm_add_epi32(abef, abef_before);
  cdgh = _mm_add_epi32(cdgh, cdgh_before);
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}
// NOLINTEND(portability-simd-intrinsics)

}  // namespace

bool compress_with_sha_instructions(std::array<uint32_t, 8>& state, const uint8_t* block) {
  int known = sha_instructions.load(std::memory_order_relaxed);
  if (known == kNotAsked) {
    known = processor_has_sha_instructions() ? kPresent : kAbsent;
    sha_instructions.store(known, std::memory_order_relaxed);
  }
  if (known != kPresent) return false;
  compress(state, block);
  return true;
}

}  // namespace machineid::detail

#endif
