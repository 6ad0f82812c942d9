// SPDX-License-Identifier: MIT
// The riscv64 half of the own entry: the system-call instruction, the calls, the frame and the entry.
#pragma once

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in a7, the arguments in a0 to a5, the result in a0.
  MACHINEID_SYSTEM_CALL("ecall", "a7", "a0", "a1", "a2", "a3", "a4", "a5", "memory")

  // The generic table.
  static constexpr SystemCalls kCalls = kGenericCalls;

  // The frame pointer (s0) points just above what the walk follows, at the caller's stack pointer:
  // the caller's frame pointer two words below it, the return address one word below.
  static constexpr FrameLayout kFrame = {.caller = -2, .return_address = -1, .in_callers_frame = false, .reach = 0};

  static constexpr unsigned kRelativeRelocation = 3;  // R_RISCV_RELATIVE
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at sp, 16-byte aligned as calls expect, and nothing
// else set up. The global pointer is set first, with relaxation off, as the linker may turn
// accesses near it into accesses relative to it; the frame pointer (s0) and the return address are
// cleared so that the stack walk ends at this frame. main's status goes to platform_finish, which
// does not return.
#if defined(MACHINEID_EMIT_ENTRY)
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        .option push
        .option norelax
        lla gp, __global_pointer$
        .option pop
        li s0, 0
        li ra, 0
        mv a0, sp
        call platform_start
        call main
        call platform_finish
        .size _start, . - _start
)");
#endif
