// SPDX-License-Identifier: MIT
// The s390x half of the own entry: the system-call instruction, the calls, the frame, the thread
// pointer and the entry.
#pragma once

#include <cstdint>

// The compilers read the stack protector's guard 40 bytes past the thread pointer, which the access
// registers a0 and a1 hold, where the C library keeps it for each thread: the entry points them at
// this block, the one thread's, and platform_start puts the guard in it.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
__attribute__((used, visibility("hidden"))) inline uintptr_t platform_thread_block[6] = {};
}

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in r1, the arguments in r2 to r7, the result in r2.
  MACHINEID_SYSTEM_CALL("svc 0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "memory")

  // arch/s390/kernel/syscalls/syscall.tbl, as asm/unistd_64.h numbers it. Its mmap is the old one
  // (sys_old_mmap), which takes the address of a block of the six arguments, as i386's does.
  static constexpr SystemCalls kCalls = {
      .openat = 288,
      .read = 3,
      .write = 4,
      .close = 6,
      .file_status = {108, FileStatusCall::fstat},
      .map = {90, MapCall::old_mmap},
      .mremap = 163,
      .munmap = 91,
      .poll = {168, PollCall::poll},
      .rt_sigprocmask = 175,
      .exit = 1,
      .exit_group = 248,
  };

  // The frame's address is the caller's stack pointer: its first word the caller's own (the back
  // chain, which -mbackchain keeps), and the return address (r14) in the slot of r14 of the save
  // area there, where the function saved it.
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 14, .in_callers_frame = false, .reach = 15};

  static constexpr unsigned kRelativeRelocation = 12;  // R_390_RELATIVE

  static void place_guard(uintptr_t guard) { platform_thread_block[5] = guard; }
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at r15 and nothing else set up. The thread pointer
// is set, and a first frame of the 160 bytes that a callee may save registers into made below the
// initial stack, its back chain null so that the stack walk ends there. main's status goes to
// platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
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
#endif
