// SPDX-License-Identifier: MIT
// The 32-bit ARM half of the own entry (EABI, in ARM state): the system-call instruction, the calls,
// the frame and the entry.
#pragma once

#if defined(__thumb__)
#error "The own entry of 32-bit ARM is compiled for ARM state (-marm), where r7 is free for the call's number."
#endif

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in r7, the arguments in r0 to r5, the result in r0. (r7 is free for it in ARM state,
  // where the frame pointer is r11; in Thumb state it is the frame pointer.)
  MACHINEID_SYSTEM_CALL("svc #0", "r7", "r0", "r1", "r2", "r3", "r4", "r5", "memory")

  // arch/arm/tools/syscall.tbl, as asm/unistd-eabi.h numbers it (EABI has no old mmap).
  static constexpr SystemCalls kCalls = {
      .openat = 322,
      .read = 3,
      .write = 4,
      .close = 6,
      .file_status = {197, FileStatusCall::fstat64},
      .map = {192, MapCall::mmap2},
      .mremap = 163,
      .munmap = 91,
      .poll = {168, PollCall::poll},
      .rt_sigprocmask = 175,
      .exit = 1,
      .exit_group = 248,
  };

  // The compilers lay a frame out apart: gcc saves the caller's frame pointer and the return address
  // and points the frame pointer (r11) at the second, clang at the first.
#if defined(__clang__)
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 1, .in_callers_frame = false, .reach = 2};
#else
  static constexpr FrameLayout kFrame = {.caller = -1, .return_address = 0, .in_callers_frame = false, .reach = 1};
#endif

  static constexpr unsigned kRelativeRelocation = 23;  // R_ARM_RELATIVE
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at sp, aligned as calls expect, and nothing else set
// up. The frame pointer and the link register are cleared so that the stack walk ends at this
// frame. main's status goes to platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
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
#endif
