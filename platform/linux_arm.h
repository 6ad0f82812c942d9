// SPDX-License-Identifier: MIT
// The 32-bit ARM half of the own entry (EABI, in ARM state): the system-call instruction and the
// process entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in r7, the arguments in r0 to r5, the result in r0. (r7 is free for
// it in ARM state, where the frame pointer is r11; in Thumb state it is the frame pointer, which is
// why the own entry is compiled for ARM state.)
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  register long r7 asm("r7") = number;
  register long r0 asm("r0") = a;
  register long r1 asm("r1") = b;
  register long r2 asm("r2") = c;
  register long r3 asm("r3") = d;
  register long r4 asm("r4") = e;
  register long r5 asm("r5") = f;
  asm volatile("svc #0" : "+r"(r0) : "r"(r7), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5) : "memory");
  return r0;
}

// Where a frame keeps what the stack walk follows, in words from its frame pointer. The compilers
// lay a frame out apart: gcc saves the caller's frame pointer and the return address and points
// the frame pointer at the second, clang at the first. The walk reads as far as `kFrameReach`
// words.
#if defined(__clang__)
inline constexpr int kCallerFrameSlot = 0;
inline constexpr int kReturnAddressSlot = 1;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 2;
#else
inline constexpr int kCallerFrameSlot = -1;
inline constexpr int kReturnAddressSlot = 0;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 1;
#endif

// The type of a relative relocation (R_ARM_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 23;

// The stack protector's guard is __stack_chk_guard alone, which platform_start sets.
inline void place_guard(uintptr_t /*guard*/) {}

// A return address as a frame saved it.
inline uintptr_t strip_return_address(uintptr_t saved) { return saved; }

}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at sp, aligned as calls expect,
// and nothing else set up. The frame pointer and the link register are cleared so that the stack
// walk ends at this frame. main's status goes to platform_finish, which does not return. Only the
// own entry's source includes this file, so the entry is defined once.
asm(R"(
        .text
        .arm
        .globl _start
        .type _start, %function
_start:
        mov r11, #0
        mov lr, #0
        mov r0, sp
        bl platform_start
        bl main
        bl platform_finish
        .size _start, . - _start
)");
