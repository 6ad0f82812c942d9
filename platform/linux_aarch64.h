// SPDX-License-Identifier: MIT
// The aarch64 half of the own entry: the system-call instruction, the calls, the frame and the entry.
#pragma once

namespace machineid::platform::linux_abi {

struct Machine : MachineDefaults {
  // The number in x8, the arguments in x0 to x5, the result in x0.
  MACHINEID_SYSTEM_CALL("svc #0", "x8", "x0", "x1", "x2", "x3", "x4", "x5", "memory")

  // The generic table.
  static constexpr SystemCalls kCalls = kGenericCalls;

  // The frame pointer (x29) points at the caller's, and the return address lies above it.
  static constexpr FrameLayout kFrame = {.caller = 0, .return_address = 1, .in_callers_frame = false, .reach = 2};

  static constexpr unsigned kRelativeRelocation = 1027;  // R_AARCH64_RELATIVE

  // A function that saves its return address may have signed it first, in bits above the address
  // (pointer authentication): those come off here. On processors without the feature the address
  // is as saved.
  static uintptr_t strip_return_address(uintptr_t saved) {
    register uintptr_t lr asm("x30") = saved;
    asm("hint #7" : "+r"(lr));  // xpaclri, in the hint space that older processors run as a no-op
    return lr;
  }
};

}  // namespace machineid::platform::linux_abi

// The kernel jumps here with the initial stack at sp, 16-byte aligned as calls expect, and nothing
// else set up. The frame pointer and the link register are cleared so that the stack walk ends at
// this frame. `bti c` marks the entry as a place an indirect branch may land, for processors that
// check (it is a no-op elsewhere). main's status goes to platform_finish, which does not return.
#if defined(MACHINEID_EMIT_ENTRY)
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
        bl platform_finish
        .size _start, . - _start
)");
#endif
