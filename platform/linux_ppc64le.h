// SPDX-License-Identifier: MIT
// The ppc64le half of the own entry (ELFv2): the system-call instruction, the calls, the frame, the
// thread pointer and the entry.
#pragma once

#include <cstdint>

// The compilers read the stack protector's guard 0x7010 bytes below the thread pointer (r13), where
// the C library keeps it for each thread: the entry points r13 that far past this block, the one
// thread's, and platform_start puts the guard in it.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
__attribute__((used, visibility("hidden"))) inline uintptr_t platform_thread_block[2] = {};
}

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // `sc`, the number in r0, the arguments in r3 to r8, the result in r3. A failure sets the
  // summary-overflow bit of cr0 and leaves the error number positive in r3; it is made -errno here,
  // as other machines' kernels return it. The kernel may change r0 and r4 to r12, cr0 and ctr.
  static long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
    register long r0 asm("r0") = number;
    register long r3 asm("r3") = a;
    register long r4 asm("r4") = b;
    register long r5 asm("r5") = c;
    register long r6 asm("r6") = d;
    register long r7 asm("r7") = e;
    register long r8 asm("r8") = f;
    asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                 : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6), "+r"(r7), "+r"(r8)
                 :
                 : "r9", "r10", "r11", "r12", "cr0", "ctr", "memory");
    return r3;
  }

  // arch/powerpc/kernel/syscalls/syscall.tbl, as asm/unistd_64.h numbers it; its mmap takes its
  // arguments in registers, unlike s390x's of the same number.
  static constexpr SystemCalls kCalls = {
      .openat = 286,
      .read = 3,
      .write = 4,
      .close = 6,
      .file_status = {108, FileStatusCall::fstat},
      .map = {90, MapCall::mmap},
      .mremap = 163,
      .munmap = 91,
      .poll = {167, PollCall::poll},
      .rt_sigprocmask = 174,
      .exit = 1,
      .exit_group = 234,
  };

  // The frame's address is its stack pointer, whose first word is the caller's stack pointer (the
  // back chain); a function saves its return address in its caller's frame, two words in.
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 2, .in_callers_frame = true, .reach = 3};

  static constexpr unsigned kRelativeRelocation = 22;  // R_PPC64_RELATIVE

  static void place_guard(uintptr_t guard) { platform_thread_block[0] = guard; }
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at r1 and nothing else set up. The table of contents
// (r2) is found relative to this code, the thread pointer set, and a first frame made below the
// initial stack, 16-byte aligned, whose back chain is null so that the stack walk ends there (a
// callee saves its return address in its caller's frame, which must not be the arguments). main's
// status goes to platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        bcl 20, 31, 1f
1:      mflr 12
        addis 2, 12, .TOC.-1b@ha
        addi 2, 2, .TOC.-1b@l
        addis 13, 2, platform_thread_block@toc@ha
        addi 13, 13, platform_thread_block@toc@l
        addi 13, 13, 0x7010
        mr 3, 1
        clrrdi 1, 1, 4
        li 0, 0
        stdu 0, -32(1)
        mtlr 0
        bl platform_start
        nop
        bl main
        nop
        bl platform_finish
        nop
        .size _start, . - _start
)");
#endif
