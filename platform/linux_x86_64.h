// SPDX-License-Identifier: MIT
// The x86-64 half of the own entry: the system-call instruction and the process entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in rax, the arguments in rdi, rsi, rdx, r10, r8 and r9; the kernel
// overwrites rcx and r11.
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  long result = 0;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  register long r9 asm("r9") = f;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
               : "rcx", "r11", "memory");
  return result;
}

// Where a frame keeps what the stack walk follows, in words from its frame pointer: the caller's
// frame pointer, then the return address; the walk reads as far as `kFrameReach` words.
inline constexpr int kCallerFrameSlot = 0;
inline constexpr int kReturnAddressSlot = 1;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 2;

// The type of a relative relocation (R_X86_64_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 8;

// The stack protector's guard is __stack_chk_guard alone, which platform_start sets.
inline void place_guard(uintptr_t /*guard*/) {}

// A return address as a frame saved it.
inline uintptr_t strip_return_address(uintptr_t saved) { return saved; }

}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at %rsp and nothing else set up.
// %rbp is cleared so that the stack walk ends at this frame; %rsp is aligned as calls expect. main's
// status goes to platform_finish, which does not return. Only the own entry's source includes this
// file, so the entry is defined once.
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        endbr64
        xor %ebp, %ebp
        mov %rsp, %rdi
        and $-16, %rsp
        call platform_start
        call main
        mov %eax, %edi
        call platform_finish
        .size _start, . - _start
)");
