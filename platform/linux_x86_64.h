// SPDX-License-Identifier: MIT
// The x86-64 half of the own entry: the system-call instruction, the calls, the frame and the entry.
#pragma once

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in rax, the arguments in rdi, rsi, rdx, r10, r8 and r9, the result (-errno on
  // failure) in rax; the kernel overwrites rcx and r11.
  static long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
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

  // arch/x86/entry/syscalls/syscall_64.tbl, as asm/unistd_64.h numbers it.
  static constexpr SystemCalls kCalls = {
      .openat = 257,
      .read = 0,
      .write = 1,
      .close = 3,
      .file_status = {5, FileStatusCall::fstat},
      .map = {9, MapCall::mmap},
      .mremap = 25,
      .munmap = 11,
      .poll = {7, PollCall::poll},
      .rt_sigprocmask = 14,
      .exit = 60,
      .exit_group = 231,
  };

  // The frame pointer (rbp) points at the caller's, and the return address lies above it.
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 1, .in_callers_frame = false, .reach = 2};

  static constexpr unsigned kRelativeRelocation = 8;  // R_X86_64_RELATIVE
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at %rsp and nothing else set up. %rbp is cleared so
// that the stack walk ends at this frame; %rsp is aligned as calls expect. main's status goes to
// platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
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
#endif
