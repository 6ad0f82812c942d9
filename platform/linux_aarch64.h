// SPDX-License-Identifier: MIT
// The aarch64 half of the own entry: the system-call instruction and the process entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in x8, the arguments in x0 to x5, the result in x0.
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  register long x4 asm("x4") = e;
  register long x5 asm("x5") = f;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5) : "memory");
  return x0;
}

// Where a frame keeps what the stack walk follows, in words from its frame pointer: the caller's
// frame pointer, then the return address; the walk reads as far as `kFrameReach` words.
inline constexpr int kCallerFrameSlot = 0;
inline constexpr int kReturnAddressSlot = 1;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 2;

// The type of a relative relocation (R_AARCH64_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 1027;

// The stack protector's guard is __stack_chk_guard alone, which platform_start sets.
inline void place_guard(uintptr_t /*guard*/) {}

// A return address as a frame saved it. A function that saves its return address may have signed
// it first, in bits above the address (pointer authentication): those come off here. On processors
// without the feature the address is as saved.
inline uintptr_t strip_return_address(uintptr_t saved) {
  register uintptr_t lr asm("x30") = saved;
  asm("hint #7" : "+r"(lr));  // xpaclri, in the hint space that older processors run as a no-op
  return lr;
}

}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at sp, 16-byte aligned as calls
// expect, and nothing else set up. The frame pointer and the link register are cleared so that the
// stack walk ends at this frame. `bti c` marks the entry as a place an indirect branch may land,
// for processors that check (it is a no-op elsewhere). main's status goes to platform_finish,
// which does not return. Only the own entry's source includes this file, so the entry is defined
// once.
asm(R"(
        .text
        .globl _start
        .type _start, %function
_start:
        bti c
        mov x29, #0
        mov x30, #0
        mov x0, sp
        bl platform_start
        bl main
        bl platform_finish
        .size _start, . - _start
)");
