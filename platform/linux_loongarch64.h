// SPDX-License-Identifier: MIT
// The loongarch64 half of the own entry: the system-call instruction, the calls, the frame and the
// entry.
#pragma once

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in a7, the arguments in a0 to a5, the result in a0; the kernel may change the
  // temporaries t0 to t8.
  MACHINEID_SYSTEM_CALL("syscall 0", "$a7", "$a0", "$a1", "$a2", "$a3", "$a4", "$a5", "$t0", "$t1", "$t2", "$t3", "$t4",
                        "$t5", "$t6", "$t7", "$t8", "memory")

  // The generic table. (Its fstat is a kernel's of 6.11 and later; an earlier one refuses it with
  // ENOSYS, and a read then grows its room as for a file that reports no size.)
  static constexpr SystemCalls kCalls = kGenericCalls;

  // The frame pointer (fp) points just above what the walk follows, at the caller's stack pointer:
  // the caller's frame pointer two words below it, the return address one word below.
  static constexpr FrameLayout kFrame = {.caller = -2, .return_address = -1, .in_callers_frame = false, .reach = 0};

  static constexpr unsigned kRelativeRelocation = 3;  // R_LARCH_RELATIVE
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at sp, 16-byte aligned as calls expect, and nothing
// else set up. The frame pointer and the return address are cleared so that the stack walk ends at
// this frame. main's status goes to platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        move $fp, $zero
        move $ra, $zero
        move $a0, $sp
        bl platform_start
        bl main
        bl platform_finish
        .size _start, . - _start
)");
#endif
