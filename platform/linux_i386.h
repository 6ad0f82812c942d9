// SPDX-License-Identifier: MIT
// The i386 half of the own entry: the system-call instruction, the calls, the frame and the entry.
#pragma once

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in eax, the arguments in ebx, ecx, edx, esi and edi, the result (-errno on failure)
  // in eax, by the software interrupt that every i386 kernel takes. A sixth argument would go in
  // ebp, which holds the frame pointer here: no call of the entry takes one (its mmap is the old
  // form, which takes a block of them).
  static long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
    long result = 0;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
    return result;
  }

  // arch/x86/entry/syscalls/syscall_32.tbl, as asm/unistd_32.h numbers it.
  static constexpr SystemCalls kCalls = {
      .openat = 295,
      .read = 3,
      .write = 4,
      .close = 6,
      .file_status = {197, FileStatusCall::fstat64},
      .map = {90, MapCall::old_mmap},
      .mremap = 163,
      .munmap = 91,
      .poll = {168, PollCall::poll},
      .rt_sigprocmask = 175,
      .exit = 1,
      .exit_group = 252,
  };

  // The frame pointer (ebp) points at the caller's, and the return address lies above it.
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 1, .in_callers_frame = false, .reach = 2};

  static constexpr unsigned kRelativeRelocation = 8;  // R_386_RELATIVE
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at %esp and nothing else set up. %ebp is cleared so
// that the stack walk ends at this frame; the stack is aligned to 16 bytes at each call, as the
// compiler's code expects, with the initial stack as platform_start's argument and main's status
// as platform_finish's.
#if defined(MACHINEID_EMIT_ENTRY)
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
#endif
