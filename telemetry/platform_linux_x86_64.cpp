// SPDX-License-Identifier: MIT
// The kernel door on x86-64 Linux without the C library: the process entry, the system calls, and
// the few functions that the compiler may call on its own.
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
#include <linux/stat.h>

#include <type_traits>

#include "panic.h"
#include "platform.h"
#include "string_functions.h"

namespace sys = machineid::detail::sys;
namespace strings = telemetry::strings;

static_assert(sys::kIoError == EIO && sys::kBadFile == EBADF && sys::kInterrupted == EINTR &&
              sys::kWouldBlock == EAGAIN && sys::kNoMemory == ENOMEM);

namespace {

// The kernel returns -errno in [-4095, -1] for a failed call, anything else is the result.
constexpr long kMaxError = 4095;

long call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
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

bool failed(long result) { return result < 0 && result >= -kMaxError; }

machineid::detail::Unexpected<sys::Error> error_of(long result) { return {sys::Error{static_cast<int>(-result)}}; }

template <class T>
sys::Result<T> outcome(long result) {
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

[[noreturn]] void exit_group(int status) {
  for (;;) call(__NR_exit_group, status);
}

// The end of a check that failed in code the command did not write: "panic: ", `what` and `detail`
// as one line, and the panic's status. As raw as it gets, since the state of the process is not to
// be trusted any more.
[[noreturn, gnu::cold]] void die(const char* what, const char* detail = "") {
  for (const char* piece : {"panic: ", what, detail, "\n"}) {
    call(__NR_write, sys::kStderr, arg(piece), static_cast<long>(strings::length(piece)));
  }
  exit_group(telemetry::kPanicStatus);
}

uintptr_t initial_stack = 0;  // set once at entry, before main runs

}  // namespace

namespace machineid::detail::sys {

Result<int> open_read(const char* path) {
  return outcome<int>(call(__NR_openat, AT_FDCWD, arg(path), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

Result<size_t> read(int fd, char* data, size_t size) {
  return outcome<size_t>(call(__NR_read, fd, arg(data), static_cast<long>(size)));
}

Result<size_t> file_size(int fd) {
  struct stat st {};
  if (const long r = call(__NR_fstat, fd, arg(&st)); failed(r)) return error_of(r);
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return size_t{0};
  return static_cast<size_t>(st.st_size);
}

void close(int fd) { call(__NR_close, fd); }

Result<size_t> write(int fd, const char* data, size_t size) {
  return outcome<size_t>(call(__NR_write, fd, arg(data), static_cast<long>(size)));
}

Result<void> wait_writable(int fd) {
  struct pollfd p {
    .fd = fd, .events = POLLOUT, .revents = 0
  };
  if (const long r = call(__NR_poll, arg(&p), 1, -1); failed(r)) return error_of(r);
  if ((p.revents & POLLNVAL) != 0) return Unexpected{Error{kBadFile}};
  return {};
}

Result<char*> map(size_t size) {
  return outcome<char*>(
      call(__NR_mmap, 0, static_cast<long>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

Result<char*> remap(char* data, size_t old_size, size_t new_size) {
  return outcome<char*>(
      call(__NR_mremap, arg(data), static_cast<long>(old_size), static_cast<long>(new_size), MREMAP_MAYMOVE));
}

void unmap(char* data, size_t size) { call(__NR_munmap, arg(data), static_cast<long>(size)); }

uintptr_t stack_end() { return initial_stack; }

void exit(int status) { exit_group(status); }

}  // namespace machineid::detail::sys

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

// The stack protector's guard, compiled to be read from here rather than from thread-local
// storage, which this process never sets up.
uintptr_t __stack_chk_guard = 0;

[[noreturn]] void __stack_chk_fail() { die("stack smashing detected"); }

// The entry's work before main: take the guard from the 16 random bytes the kernel gave the
// process (AT_RANDOM), and remember where the stack ends. The stack holds the argument count, the
// arguments, a null, the environment, a null and the auxiliary vector; only the last is read.
// It must not be protected itself: it runs while the guard is still being set.
__attribute__((used, no_stack_protector)) void telemetry_start(uintptr_t* stack) {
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
namespace std {  // NOLINT(cert-dcl58-cpp)
[[noreturn]] void __glibcxx_assert_fail(const char* /*file*/, int /*line*/, const char* /*function*/,
                                        const char* condition) noexcept {
  die("assertion failed: ", condition);
}
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

// The process entry: the kernel jumps here with the initial stack at %rsp and nothing else set up.
// %rbp is cleared so that the stack walk ends at this frame; %rsp is aligned as calls expect.
asm(R"(
        .text
        .globl _start
        .type _start, @function
_start:
        endbr64
        xor %ebp, %ebp
        mov %rsp, %rdi
        and $-16, %rsp
        call telemetry_start
        call main
        mov %eax, %edi
        mov $231, %eax          # exit_group
        syscall
        hlt
        .size _start, . - _start
)");
