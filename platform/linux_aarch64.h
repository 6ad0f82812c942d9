// SPDX-License-Identifier: MIT
// The aarch64 half of the own entry: the system-call instruction and the process entry.
#pragma once

namespace platform::linux_abi {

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

}  // namespace platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at sp, 16-byte aligned as calls
// expect, and nothing else set up. The frame pointer and the link register are cleared so that the
// stack walk ends at this frame. `bti c` marks the entry as a place an indirect branch may land,
// for processors that check (it is a no-op elsewhere). Only the own entry's source includes this
// file, so the entry is defined once.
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
        mov x8, #94             // exit_group
        svc #0
        brk #0
        .size _start, . - _start
)");
