// SPDX-License-Identifier: MIT
// The s390x half of the own entry: the system-call instruction, the thread pointer, the process
// entry.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// One system call: the number in r1, the arguments in r2 to r7, the result in r2.
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  register long r1 asm("r1") = number;
  register long r2 asm("r2") = a;
  register long r3 asm("r3") = b;
  register long r4 asm("r4") = c;
  register long r5 asm("r5") = d;
  register long r6 asm("r6") = e;
  register long r7 asm("r7") = f;
  asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5), "r"(r6), "r"(r7) : "memory");
  return r2;
}

// The type of a relative relocation (R_390_RELATIVE), the one kind that the entry applies.
inline constexpr unsigned kRelativeRelocation = 12;

// Where a frame keeps what the stack walk follows, in words from its frame address, which on s390x
// is the caller's stack pointer: there the caller's own stack pointer (the back chain, which
// -mbackchain keeps) in the first word, and the return address (r14), which the function saved in
// the slot of r14 of its caller's save area. The walk reads as far as `kFrameReach` words.
inline constexpr int kCallerFrameSlot = 0;
inline constexpr int kReturnAddressSlot = 14;
inline constexpr bool kReturnAddressInCallersFrame = false;
inline constexpr int kFrameReach = 15;

// A return address as a frame saved it.
inline uintptr_t strip_return_address(uintptr_t saved) { return saved; }

}  // namespace machineid::platform::linux_abi

// The compilers read the stack protector's guard 40 bytes past the thread pointer, which the access
// registers a0 and a1 hold, where the C library keeps it for each thread: the entry points them at
// this block, the one thread's, and platform_start puts the guard in it.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
__attribute__((used, visibility("hidden"))) inline uintptr_t platform_thread_block[6] = {};
}

namespace machineid::platform::linux_abi {
inline void place_guard(uintptr_t guard) { platform_thread_block[5] = guard; }
}  // namespace machineid::platform::linux_abi

// The process entry: the kernel jumps here with the initial stack at r15 and nothing else set up.
// The thread pointer is set, and a first frame of the 160 bytes that a callee may save registers
// into made below the initial stack, its back chain null so that the stack walk ends there. main's
// status goes to platform_finish, which does not return. Only the own entry's source includes this
// file, so the entry is defined once.
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        larl %r1, platform_thread_block
        sar %a1, %r1
        srlg %r1, %r1, 32
        sar %a0, %r1
        lgr %r2, %r15
        aghi %r15, -160
        xc 0(8,%r15), 0(%r15)
        lghi %r11, 0
        brasl %r14, platform_start
        brasl %r14, main
        brasl %r14, platform_finish
        .size _start, . - _start
)");
