// SPDX-License-Identifier: MIT
// The door to the kernel on Linux without the C library: the process entry, the system calls, and
// the few functions that the compiler may call on its own. The machine's own half (the system-call
// instruction, the table of calls, the frame and the entry's first instructions) is in
// linux_<machine>.h, which linux_machine.h includes.
//
// Starting the C library costs most of a run of a command this small (on a virtual machine, each
// of its processor probes traps to the hypervisor); the command needs none of it.
#include <asm/stat.h>
#include <linux/auxvec.h>
#include <linux/elf.h>
#include <linux/errno.h>
#include <linux/fcntl.h>
#include <linux/mman.h>
#include <linux/poll.h>
#include <linux/signal.h>
#include <linux/stat.h>

#include <type_traits>

// The machine's half, with its process entry.
#define MACHINEID_EMIT_ENTRY
#include "linux_machine.h"
#include "platform.h"
#include "string_functions.h"
#include "syscall_result.h"

namespace platform = machineid::platform;
namespace strings = platform::strings;
using platform::linux_abi::FileStatusCall;
using platform::linux_abi::MapCall;
using platform::linux_abi::PollCall;
using Machine = platform::linux_abi::Machine;
constexpr auto kCalls = Machine::kCalls;

static_assert(platform::kIoError == EIO && platform::kBadFile == EBADF && platform::kInterrupted == EINTR &&
              platform::kWouldBlock == EAGAIN && platform::kNoMemory == ENOMEM);

namespace {

bool failed(long result) { return platform::linux_abi::is_error(result); }

platform::Unexpected<platform::Error> error_of(long result) {
  return {platform::Error{platform::linux_abi::error_number(result)}};
}

template <class T>
platform::Result<T> outcome(long result) {
  if (failed(result)) return error_of(result);
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(result);  // NOLINT(performance-no-int-to-ptr)
  } else {
    return static_cast<T>(result);
  }
}

template <class T>
long arg(T* pointer) {
  return reinterpret_cast<long>(pointer);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Ends the process. Should a filter of system calls refuse exit_group, the exit of the one thread
// ends it too, with the same status; should that be refused as well, the process ends by a fault
// rather than going on with a state that says it has ended.
[[noreturn]] void exit_group(int status) {
  Machine::system_call(kCalls.exit_group, status);
  Machine::system_call(kCalls.exit, status);
  __builtin_trap();
}

// The end of a check that failed in code the command did not write: "panic: ", `what` and `detail`
// as one line, and the abnormal status. As raw as it gets, since the state of the process is not
// to be trusted any more.
[[noreturn, gnu::cold]] void die(const char* what, const char* detail = "") {
  for (const char* piece : {"panic: ", what, detail, "\n"}) {
    Machine::system_call(kCalls.write, platform::kStderr, arg(piece), static_cast<long>(strings::length(piece)));
  }
  exit_group(platform::kAbnormalStatus);
}

// mmap's six arguments as the machine's kernel takes them: in registers, or a block of them. (A
// template, so that a machine whose system_call() takes fewer never compiles the other form.)
template <class M = Machine>
long map_call(const long (&arguments)[6]) {
  if constexpr (M::kCalls.map.form == MapCall::old_mmap) {
    return M::system_call(M::kCalls.map.number, arg(arguments));
  } else {
    return M::system_call(M::kCalls.map.number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                          arguments[5]);
  }
}

uintptr_t initial_stack = 0;  // set once at entry, before main runs

// A 32-bit machine's calls that take a file's size or offset in 64 bits: an open that may reach
// past 2 GiB, and the status of a file whose size may not fit 32 bits.
#if __SIZEOF_LONG__ == 4
constexpr long kLargeFile = O_LARGEFILE;
#else
constexpr long kLargeFile = 0;
#endif
using FileStatus = std::conditional_t<kCalls.file_status.form == FileStatusCall::fstat64, struct stat64, struct stat>;

}  // namespace

namespace machineid::platform {

Result<int> open_read(const char* path) {
  return outcome<int>(
      Machine::system_call(kCalls.openat, AT_FDCWD, arg(path), O_RDONLY | O_CLOEXEC | O_NOCTTY | kLargeFile));
}

Result<size_t> read(int fd, char* data, size_t size) {
  return outcome<size_t>(Machine::system_call(kCalls.read, fd, arg(data), static_cast<long>(size)));
}

Result<size_t> file_size(int fd) {
  FileStatus st{};
  if (const long r = Machine::system_call(kCalls.file_status.number, fd, arg(&st)); failed(r)) return error_of(r);
  // (The size is signed on most machines, unsigned on s390x.)
  if (!S_ISREG(st.st_mode) || static_cast<long long>(st.st_size) < 0) return size_t{0};
  if (static_cast<uint64_t>(st.st_size) > SIZE_MAX) return size_t{SIZE_MAX};
  return static_cast<size_t>(st.st_size);
}

void close(int fd) { Machine::system_call(kCalls.close, fd); }

Result<size_t> write(int fd, const char* data, size_t size) {
  return outcome<size_t>(Machine::system_call(kCalls.write, fd, arg(data), static_cast<long>(size)));
}

Result<void> wait_writable(int fd) {
  struct pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
  // No time limit: poll's -1, ppoll's null time.
  const long r = kCalls.poll.form == PollCall::poll ? Machine::system_call(kCalls.poll.number, arg(&p), 1, -1)
                                                    : Machine::system_call(kCalls.poll.number, arg(&p), 1, 0, 0, 0);
  if (failed(r)) return error_of(r);
  if ((p.revents & POLLNVAL) != 0) return Unexpected{Error{kBadFile}};
  return {};
}

Result<char*> map(size_t size) {
  constexpr long kProtection = PROT_READ | PROT_WRITE;
  constexpr long kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  // Any address, no file, and the offset 0, in bytes or pages alike.
  const long arguments[6] = {0, static_cast<long>(size), kProtection, kFlags, -1, 0};
  return outcome<char*>(map_call(arguments));
}

Result<char*> remap(char* data, size_t old_size, size_t new_size) {
  return outcome<char*>(Machine::system_call(kCalls.mremap, arg(data), static_cast<long>(old_size),
                                             static_cast<long>(new_size), MREMAP_MAYMOVE));
}

void unmap(char* data, size_t size) { Machine::system_call(kCalls.munmap, arg(data), static_cast<long>(size)); }

void keep_output_signals_pending() {
  // The kernel's signal set: 64 bits, one a signal from 1 up, in words of the machine's own, the
  // first word holding the first signals (both of these among them).
  static_assert(SIGPIPE <= 32 && SIGXFSZ <= 32);
  unsigned long signals[64 / (8 * sizeof(unsigned long))] = {};
  signals[0] = (1UL << (SIGPIPE - 1)) | (1UL << (SIGXFSZ - 1));
  Machine::system_call(kCalls.rt_sigprocmask, SIG_BLOCK, arg(signals), 0, sizeof signals);
}

// The chain of saved frame pointers, which every function keeps here (-fno-omit-frame-pointer):
// each frame holds the caller's frame pointer and the return address, at the places that the
// machine's half names. The walk stops at a null return address (the entry's frame) or where the
// chain does not climb towards the end of the stack, so that a frame without the chain only ends
// it.
__attribute__((noinline)) void walk_call_stack(CallVisitor visit, void* context) {
  constexpr linux_abi::FrameLayout kFrame = Machine::kFrame;
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  constexpr uintptr_t kReach = kFrame.reach * sizeof(uintptr_t);
  const auto within = [](uintptr_t at, uintptr_t reach) {
    return at % alignof(uintptr_t) == 0 && at + reach <= initial_stack;
  };
  for (bool first = true; within(frame, kReach); first = false) {
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);  // NOLINT(performance-no-int-to-ptr)
    const uintptr_t caller = slots[kFrame.caller];
    uintptr_t saved = 0;
    if (first) {
      // This function's own, which the compiler knows wherever it is: a function that has not
      // called yet may keep it in the link register, not in its frame.
      saved = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    } else if constexpr (kFrame.in_callers_frame) {
      // Saved by this frame's function in its caller's frame, which must be there to read.
      if (caller <= frame || !within(caller, (kFrame.return_address + 1) * sizeof(uintptr_t))) return;
      saved = reinterpret_cast<const uintptr_t*>(caller)[kFrame.return_address];  // NOLINT(performance-no-int-to-ptr)
    } else {
      saved = slots[kFrame.return_address];
    }
    const uintptr_t return_address = Machine::strip_return_address(saved);
    if (return_address == 0 || !visit(return_address, context)) return;
    if (caller <= frame) return;
    frame = caller;
  }
}

void exit(int status) { exit_group(status); }

}  // namespace machineid::platform

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

// The stack protector's guard, read from here rather than from thread-local storage, which this
// process never sets up (on x86 the compiler is told so; aarch64, 32-bit ARM and riscv64 Linux keep
// it here anyway). ppc64le and s390x read it relative to the thread pointer, which the entry points
// at a block of its own, where platform_start puts it too.
uintptr_t __stack_chk_guard = 0;

[[noreturn]] void __stack_chk_fail() { die("stack smashing detected"); }
#if defined(__i386__)
// What i386's position-independent code calls instead, to reach it without the GOT.
[[noreturn]] void __stack_chk_fail_local() { die("stack smashing detected"); }
#endif
#if defined(__arm__)
// Where the compiler's division routines go for a division by zero; the C library's would raise
// SIGFPE.
[[noreturn]] void __aeabi_idiv0() { die("division by zero"); }
[[noreturn]] void __aeabi_ldiv0() { die("division by zero"); }
#endif

// Where the entry goes with main's status.
__attribute__((used, noreturn)) void platform_finish(int status) { exit_group(status); }

// What the linker defines of the executable itself: its ELF header, where a static PIE begins, and
// its dynamic section. Both hidden, so that the code reaches them relative to the program counter
// and their addresses need no relocation.
extern const char __ehdr_start __attribute__((visibility("hidden")));
extern const std::conditional_t<sizeof(void*) == 8, Elf64_Dyn, Elf32_Dyn> _DYNAMIC[]
    __attribute__((visibility("hidden")));

// Applies the executable's relative relocations, the one kind a static PIE holds: each word that
// holds an address the linker wrote for a load at 0, moved by where the kernel loaded the program.
// Where the compiler reaches a variable through the global offset table (32-bit ARM does for the
// stack protector's guard), the table holds such words. Machines with explicit addends (RELA) keep
// the address in the relocation, the others (REL: i386, 32-bit ARM) in the word. It runs before
// anything reads the table, so it is not protected and reads nothing through it.
__attribute__((used, no_stack_protector)) void platform_relocate() {
  const auto base = reinterpret_cast<uintptr_t>(&__ehdr_start);
  using Rel = std::conditional_t<sizeof(void*) == 8, Elf64_Rel, Elf32_Rel>;
  using Rela = std::conditional_t<sizeof(void*) == 8, Elf64_Rela, Elf32_Rela>;
  uintptr_t rel = 0;
  uintptr_t rel_size = 0;
  uintptr_t rela = 0;
  uintptr_t rela_size = 0;
  for (const auto* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
    const auto value = static_cast<uintptr_t>(entry->d_un.d_val);
    if (entry->d_tag == DT_REL) rel = value;
    if (entry->d_tag == DT_RELSZ) rel_size = value;
    if (entry->d_tag == DT_RELA) rela = value;
    if (entry->d_tag == DT_RELASZ) rela_size = value;
  }
  const auto type_of = [](auto info) { return sizeof(void*) == 8 ? info & 0xFFFFFFFFU : info & 0xFFU; };
  const auto word_at = [base](uintptr_t offset) { return reinterpret_cast<uintptr_t*>(base + offset); };  // NOLINT
  for (uintptr_t at = 0; at + sizeof(Rel) <= rel_size; at += sizeof(Rel)) {
    const auto* r = reinterpret_cast<const Rel*>(base + rel + at);  // NOLINT(performance-no-int-to-ptr)
    if (type_of(r->r_info) == Machine::kRelativeRelocation) *word_at(r->r_offset) += base;
  }
  for (uintptr_t at = 0; at + sizeof(Rela) <= rela_size; at += sizeof(Rela)) {
    const auto* r = reinterpret_cast<const Rela*>(base + rela + at);  // NOLINT(performance-no-int-to-ptr)
    if (type_of(r->r_info) == Machine::kRelativeRelocation) {
      *word_at(r->r_offset) = base + static_cast<uintptr_t>(r->r_addend);
    }
  }
}

// The entry's work before main: apply the relocations, take the guard from the 16 random bytes the
// kernel gave the process (AT_RANDOM), and remember where the stack ends. The stack holds the argument count, the
// arguments, a null, the environment, a null and the auxiliary vector; only the last is read.
// It must not be protected itself: it runs while the guard is still being set.
__attribute__((used, no_stack_protector)) void platform_start(uintptr_t* stack) {
  platform_relocate();
  initial_stack = reinterpret_cast<uintptr_t>(stack);
  const uintptr_t argc = stack[0];
  uintptr_t* p = stack + 1 + argc + 1;
  while (*p != 0) ++p;
  for (++p; p[0] != AT_NULL; p += 2) {
    if (p[0] == AT_RANDOM) {
      const auto* random = reinterpret_cast<const unsigned char*>(p[1]);  // NOLINT(performance-no-int-to-ptr)
      uintptr_t guard = 0;
      for (size_t i = 0; i < sizeof guard; ++i) guard = (guard << 8U) | random[i];
      // A zero low byte stops a string overflow from reading or writing the guard past its end.
      __stack_chk_guard = guard & ~uintptr_t{0xFF};
      Machine::place_guard(__stack_chk_guard);
    }
  }
}

// What the compiler may call on its own for copies, fills, comparisons and lengths; clang also
// turns a memcmp() that is only tested for equality into bcmp().
void* memcpy(void* to, const void* from, size_t size) { return strings::copy(to, from, size); }
void* memmove(void* to, const void* from, size_t size) { return strings::move(to, from, size); }
void* memset(void* to, int byte, size_t size) { return strings::fill(to, byte, size); }
int memcmp(const void* a, const void* b, size_t size) { return strings::compare(a, b, size); }
int bcmp(const void* a, const void* b, size_t size) { return strings::compare(a, b, size); }
size_t strlen(const char* s) { return strings::length(s); }

// The checked copies and fills that _FORTIFY_SOURCE makes of them where it knows the room.
void* __memcpy_chk(void* to, const void* from, size_t size, size_t room) {
  if (size > room) die("buffer overflow detected");
  return strings::copy(to, from, size);
}
void* __memmove_chk(void* to, const void* from, size_t size, size_t room) {
  if (size > room) die("buffer overflow detected");
  return strings::move(to, from, size);
}
void* __memset_chk(void* to, int byte, size_t size, size_t room) {
  if (size > room) die("buffer overflow detected");
  return strings::fill(to, byte, size);
}

}  // extern "C"

// What the C++ library's headers call when a check of _GLIBCXX_ASSERTIONS fails: an index out of
// range, say. The library that would define it is not linked.
// (GNU's attribute, not [[noreturn]], which some C++ libraries leave off its declaration.)
namespace std {  // NOLINT(cert-dcl58-cpp)
// NOLINTNEXTLINE(cert-dcl58-cpp,misc-use-internal-linkage): the C++ library's headers call this very name
__attribute__((noreturn)) void __glibcxx_assert_fail(const char* /*file*/, int /*line*/, const char* /*function*/,
                                                     const char* condition) noexcept {
  die("assertion failed: ", condition);
}
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
