// SPDX-License-Identifier: MIT
// The door to the kernel on Linux without the C library: the process entry, the system calls, and
// the few functions that the compiler may call on its own. The machine's own half (the system-call
// instruction and the entry's first instructions) is in linux_<machine>.h.
//
// Starting the C library costs most of a run of a command this small (on a virtual machine, each
// of its processor probes traps to the hypervisor); the command needs none of it.
#include <asm/stat.h>
#include <asm/unistd.h>
#include <linux/auxvec.h>
#include <linux/errno.h>
#include <linux/fcntl.h>
#include <linux/mman.h>
#include <linux/poll.h>
#include <linux/signal.h>
#include <linux/stat.h>

#include <type_traits>

#include "platform.h"
#include "string_functions.h"
#include "syscall_result.h"

#if defined(__x86_64__)
#include "linux_x86_64.h"
#elif defined(__aarch64__)
#include "linux_aarch64.h"
#elif defined(__riscv) && __riscv_xlen == 64
#include "linux_riscv64.h"
#else
#error "The own entry is for x86-64, aarch64 and riscv64 Linux; build the program on the C library (TELEMETRY_HOSTED)."
#endif

namespace platform = machineid::platform;
namespace strings = platform::strings;
using platform::linux_abi::system_call;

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
  system_call(__NR_exit_group, status);
  system_call(__NR_exit, status);
  __builtin_trap();
}

// The end of a check that failed in code the command did not write: "panic: ", `what` and `detail`
// as one line, and the abnormal status. As raw as it gets, since the state of the process is not
// to be trusted any more.
[[noreturn, gnu::cold]] void die(const char* what, const char* detail = "") {
  for (const char* piece : {"panic: ", what, detail, "\n"}) {
    system_call(__NR_write, platform::kStderr, arg(piece), static_cast<long>(strings::length(piece)));
  }
  exit_group(platform::kAbnormalStatus);
}

uintptr_t initial_stack = 0;  // set once at entry, before main runs

}  // namespace

namespace machineid::platform {

Result<int> open_read(const char* path) {
  return outcome<int>(system_call(__NR_openat, AT_FDCWD, arg(path), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

Result<size_t> read(int fd, char* data, size_t size) {
  return outcome<size_t>(system_call(__NR_read, fd, arg(data), static_cast<long>(size)));
}

Result<size_t> file_size(int fd) {
  struct stat st{};
  if (const long r = system_call(__NR_fstat, fd, arg(&st)); failed(r)) return error_of(r);
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return size_t{0};
  if (static_cast<uint64_t>(st.st_size) > SIZE_MAX) return size_t{SIZE_MAX};
  return static_cast<size_t>(st.st_size);
}

void close(int fd) { system_call(__NR_close, fd); }

Result<size_t> write(int fd, const char* data, size_t size) {
  return outcome<size_t>(system_call(__NR_write, fd, arg(data), static_cast<long>(size)));
}

Result<void> wait_writable(int fd) {
  struct pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
#if defined(__NR_poll)
  const long r = system_call(__NR_poll, arg(&p), 1, -1);
#else  // machines that came after poll(2) have only ppoll(2): no time limit, no signal mask
  const long r = system_call(__NR_ppoll, arg(&p), 1, 0, 0, 0);
#endif
  if (failed(r)) return error_of(r);
  if ((p.revents & POLLNVAL) != 0) return Unexpected{Error{kBadFile}};
  return {};
}

Result<char*> map(size_t size) {
  return outcome<char*>(
      system_call(__NR_mmap, 0, static_cast<long>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

Result<char*> remap(char* data, size_t old_size, size_t new_size) {
  return outcome<char*>(
      system_call(__NR_mremap, arg(data), static_cast<long>(old_size), static_cast<long>(new_size), MREMAP_MAYMOVE));
}

void unmap(char* data, size_t size) { system_call(__NR_munmap, arg(data), static_cast<long>(size)); }

void keep_output_signals_pending() {
  // The kernel's signal set, one bit a signal from 1 up, as wide as a word on the 64-bit machines
  // this entry is for.
  const unsigned long signals = (1UL << (SIGPIPE - 1)) | (1UL << (SIGXFSZ - 1));
  system_call(__NR_rt_sigprocmask, SIG_BLOCK, arg(&signals), 0, sizeof signals);
}

// The chain of saved frame pointers, which every function keeps here (-fno-omit-frame-pointer):
// each frame holds the caller's frame pointer and the return address, at the places that the
// machine's half names. The walk stops at a null return address (the entry's frame) or where the
// chain does not climb towards the end of the stack, so that a frame without the chain only ends
// it.
__attribute__((noinline)) void walk_call_stack(CallVisitor visit, void* context) {
  using namespace linux_abi;
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  constexpr uintptr_t kReach = kFrameReach * sizeof(uintptr_t);
  while (frame % alignof(uintptr_t) == 0 && frame + kReach <= initial_stack) {
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);  // NOLINT(performance-no-int-to-ptr)
    const uintptr_t return_address = strip_return_address(slots[kReturnAddressSlot]);
    if (return_address == 0 || !visit(return_address, context)) return;
    const uintptr_t caller = slots[kCallerFrameSlot];
    if (caller <= frame) return;
    frame = caller;
  }
}

void exit(int status) { exit_group(status); }

}  // namespace machineid::platform

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

// The stack protector's guard, read from here rather than from thread-local storage, which this
// process never sets up (on x86-64 the compiler is told so; aarch64 and riscv64 Linux keep it here
// anyway).
uintptr_t __stack_chk_guard = 0;

[[noreturn]] void __stack_chk_fail() { die("stack smashing detected"); }

// Where the entry goes with main's status.
__attribute__((used, noreturn)) void platform_finish(int status) { exit_group(status); }

// The entry's work before main: take the guard from the 16 random bytes the kernel gave the
// process (AT_RANDOM), and remember where the stack ends. The stack holds the argument count, the
// arguments, a null, the environment, a null and the auxiliary vector; only the last is read.
// It must not be protected itself: it runs while the guard is still being set.
__attribute__((used, no_stack_protector)) void platform_start(uintptr_t* stack) {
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
