// SPDX-License-Identifier: MIT
// The string functions of the program without the C library: one x86-64 string instruction each,
// or plain byte loops on other machines.
#pragma once

#include <cstddef>

namespace machineid::platform::strings {

#if defined(__x86_64__)

// One string instruction is the shortest code for the few small copies the command makes, and no
// loop that the compiler could turn back into a call to the very function it is in.

inline void* copy(void* to, const void* from, size_t size) {
  void* start = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
  return start;
}

inline void* move(void* to, const void* from, size_t size) {
  if (to <= from || static_cast<const char*>(from) + size <= static_cast<char*>(to)) return copy(to, from, size);
  // The destination overlaps above the source: copy backwards, from the last byte down.
  void* last_to = static_cast<char*>(to) + size - 1;
  const void* last_from = static_cast<const char*>(from) + size - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(last_to), "+S"(last_from), "+c"(size) : : "memory");
  return to;
}

inline void* fill(void* to, int byte, size_t size) {
  void* start = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
  return start;
}

inline int compare(const void* a, const void* b, size_t size) {
  if (size == 0) return 0;
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  // Stops past the first pair that differs, or past the last pair when none does.
  asm volatile("repe cmpsb" : "+S"(x), "+D"(y), "+c"(size) : : "memory", "cc");
  return x[-1] - y[-1];
}

inline size_t length(const char* s) {
  size_t left = ~size_t{0};
  asm volatile("repne scasb" : "+D"(s), "+c"(left) : "a"(0) : "memory", "cc");
  return ~left - 1;
}

#else

// A byte at a time. The empty assembly in each loop hides the loop's pattern from the compiler,
// which would otherwise turn a copy loop back into a call to memcpy(), the very function it is in.
inline void opaque(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

inline void* copy(void* to, const void* from, size_t size) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < size; ++i, opaque(d)) d[i] = s[i];
  return to;
}

inline void* move(void* to, const void* from, size_t size) {
  if (to <= from || static_cast<const char*>(from) + size <= static_cast<char*>(to)) return copy(to, from, size);
  // The destination overlaps above the source: copy backwards, from the last byte down.
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  for (size_t i = size; i-- > 0; opaque(d)) d[i] = s[i];
  return to;
}

inline void* fill(void* to, int byte, size_t size) {
  auto* d = static_cast<unsigned char*>(to);
  for (size_t i = 0; i < size; ++i, opaque(d)) d[i] = static_cast<unsigned char>(byte);
  return to;
}

inline int compare(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; ++i, opaque(x)) {
    if (x[i] != y[i]) return x[i] - y[i];
  }
  return 0;
}

inline size_t length(const char* s) {
  size_t n = 0;
  for (; s[n] != '\0'; ++n) opaque(s);
  return n;
}

#endif

}  // namespace machineid::platform::strings
