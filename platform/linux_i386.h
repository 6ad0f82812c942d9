// SPDX-License-Identifier: MIT
// The i386 half of the own entry: the system-call instruction and the process entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in eax, the arguments in ebx, ecx, edx, esi and edi, the result in
// eax, by the software interrupt that every i386 kernel takes. A sixth argument would go in ebp,
// which holds the frame pointer here: no call of the entry takes one (its mmap is the old form,
// which takes its arguments in memory).
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  long result = 0;
  asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
  return result;
}

// Where a frame keeps what the stack walk follows, in words from its frame pointer: the caller's
// frame pointer, then the return address; the walk reads as far as `kFrameReach` words.
inline constexpr int kCallerFrameSlot = 0;
inline constexpr int kReturnAddressSlot = 1;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 2;

// The type of a relative relocation (R_386_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 8;

// The stack protector's guard is __stack_chk_guard alone, which platform_start sets.
inline void place_guard(uintptr_t /*guard*/) {}

// A return address as a frame saved it.
inline uintptr_t strip_return_address(uintptr_t saved) { return saved; }

}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at %esp and nothing else set up.
// %ebp is cleared so that the stack walk ends at this frame; the stack is aligned to 16 bytes at
// each call, as the compiler's code expects, with the initial stack as platform_start's argument
// and main's status as platform_finish's. Only the own entry's source includes this file, so the
// entry is defined once.
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        endbr32
        xor %ebp, %ebp
        mov %esp, %eax
        and $-16, %esp
        sub $12, %esp
        push %eax
        call platform_start
        call main
        mov %eax, (%esp)
        call platform_finish
        .size _start, . - _start
)");
