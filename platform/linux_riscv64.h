// SPDX-License-Identifier: MIT
// The riscv64 half of the own entry: the system-call instruction and the process entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in a7, the arguments in a0 to a5, the result in a0.
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  register long a7 asm("a7") = number;
  register long a0 asm("a0") = a;
  register long a1 asm("a1") = b;
  register long a2 asm("a2") = c;
  register long a3 asm("a3") = d;
  register long a4 asm("a4") = e;
  register long a5 asm("a5") = f;
  asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4), "r"(a5) : "memory");
  return a0;
}

// Where a frame keeps what the stack walk follows, in words from its frame pointer, which points
// just above them (at the stack pointer of the caller): the caller's frame pointer two words below,
// the return address one word below; the walk reads no word above the frame pointer.
inline constexpr int kCallerFrameSlot = -2;
inline constexpr int kReturnAddressSlot = -1;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 0;

// The type of a relative relocation (R_RISCV_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 3;

// The stack protector's guard is __stack_chk_guard alone, which platform_start sets.
inline void place_guard(uintptr_t /*guard*/) {}

// A return address as a frame saved it.
inline uintptr_t strip_return_address(uintptr_t saved) { return saved; }

}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at sp, 16-byte aligned as calls
// expect, and nothing else set up. The global pointer is set first, with relaxation off, as the
// linker may turn accesses near it into accesses relative to it; the frame pointer (s0) and the
// return address are cleared so that the stack walk ends at this frame. main's status goes to
// platform_finish, which does not return. Only the own entry's source includes this file, so the
// entry is defined once.
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        .option push
        .option norelax
        lla gp, __global_pointer$
        .option pop
        li s0, 0
        li ra, 0
        mv a0, sp
        call platform_start
        call main
        call platform_finish
        .size _start, . - _start
)");
