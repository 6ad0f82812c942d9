// SPDX-License-Identifier: MIT
// What every machine's half of the own entry declares, written once, and that half itself: the
// header that the build names for the machine (TELEMETRY_MACHINE_HEADER, from cmake/machines.txt),
// which holds only what differs there.
#pragma once

#include <cstdint>

namespace machineid::platform::linux_abi {

// Where a frame keeps what the stack walk follows, in words from the frame's address: the caller's
// frame address, and the return address, in this frame or (`in_callers_frame`) in the caller's.
// The walk reads no word of a frame past `reach`.
struct FrameLayout {
  int caller;
  int return_address;
  bool in_callers_frame;
  int reach;
};

// The forms of the calls that differ from machine to machine.
enum class FileStatusCall : uint8_t {
  fstat,    // struct stat, whose size is 64 bits on a 64-bit machine
  fstat64,  // struct stat64, a 32-bit machine's, whose size is 64 bits too
};
enum class MapCall : uint8_t {
  mmap,      // six arguments in registers, the offset in bytes
  old_mmap,  // one argument: the address of a block that holds the six (i386, s390x)
  mmap2,     // six arguments in registers, the offset in pages of 4096 bytes (32-bit ARM)
};
enum class PollCall : uint8_t {
  poll,   // a descriptor list, its length and a time limit (-1: none)
  ppoll,  // the same with a timespec (null: no limit) and a signal mask (null: unchanged)
};

template <class Form>
struct CallOfForm {
  long number;
  Form form;
};

// The system calls of the own entry, by their numbers in the machine's own table. Every argument is
// passed in a register and every size is in bytes, but where a form says otherwise.
struct SystemCalls {
  long openat, read, write, close;
  CallOfForm<FileStatusCall> file_status;
  CallOfForm<MapCall> map;
  long mremap, munmap;
  CallOfForm<PollCall> poll;
  long rt_sigprocmask, exit, exit_group;
};

// The table of include/uapi/asm-generic/unistd.h, which the machines that came after open(2),
// poll(2) and the old mmap(2) take (aarch64, riscv64, ...).
inline constexpr SystemCalls kGenericCalls = {
    .openat = 56,
    .read = 63,
    .write = 64,
    .close = 57,
    .file_status = {80, FileStatusCall::fstat},
    .map = {222, MapCall::mmap},
    .mremap = 216,
    .munmap = 215,
    .poll = {73, PollCall::ppoll},
    .rt_sigprocmask = 135,
    .exit = 93,
    .exit_group = 94,
};

// What most machines do alike; a machine's half declares its own where it differs.
struct MachineDefaults {
  // Puts the stack protector's guard where the compiler reads it, besides __stack_chk_guard, which
  // platform_start sets and which is all that most machines read.
  static void place_guard(uintptr_t /*guard*/) {}
  // The return address that a frame saved, as it was saved.
  static uintptr_t strip_return_address(uintptr_t saved) { return saved; }
};

}  // namespace machineid::platform::linux_abi

// The system call of a machine that takes the call's number in one register and its arguments in
// six others, and returns the result in the first of those, by one instruction; what else the
// kernel may change follows the registers ("memory" and those). The result is -errno on failure.
#define MACHINEID_SYSTEM_CALL(instruction, number_register, a0, a1, a2, a3, a4, a5, ...)                         \
  static long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) { \
    register long n asm(number_register) = number;                                                               \
    register long r0 asm(a0) = a;                                                                                \
    register long r1 asm(a1) = b;                                                                                \
    register long r2 asm(a2) = c;                                                                                \
    register long r3 asm(a3) = d;                                                                                \
    register long r4 asm(a4) = e;                                                                                \
    register long r5 asm(a5) = f;                                                                                \
    asm volatile(instruction : "+r"(r0) : "r"(n), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5) : __VA_ARGS__);    \
    return r0;                                                                                                   \
  }

// Each machine's half defines, in machineid::platform::linux_abi, `struct Machine : MachineDefaults`
// with its system_call(), its kCalls, its kFrame and its kRelativeRelocation (the type of a
// relative relocation, the one kind that the entry applies); and the process entry `_start`, whose
// assembly only the own entry's source emits (MACHINEID_EMIT_ENTRY), so that it is defined once.
#if !defined(TELEMETRY_MACHINE_HEADER)
#error \
    "The own entry is for the machines of cmake/machines.txt, whose build names the header; build the program on the C library (TELEMETRY_HOSTED) elsewhere."
#endif
#include TELEMETRY_MACHINE_HEADER
