// SPDX-License-Identifier: MIT
// The only door to the kernel, for the library and the command alike: files and memory, which both
// need; output, the call stack and the exit, which only the command needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include "result.h"

namespace machineid::platform {

// An error number as errno.h defines it; positive, never zero.
struct Error {
  int number;
};

template <class T>
using Result = Expected<T, Error>;

// Error numbers the library and the command act upon.
inline constexpr int kIoError = 5;      // EIO
inline constexpr int kBadFile = 9;      // EBADF
inline constexpr int kWouldBlock = 11;  // EAGAIN, also EWOULDBLOCK on Linux
inline constexpr int kInterrupted = 4;  // EINTR
inline constexpr int kNoMemory = 12;    // ENOMEM

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// The exit status of a process that ends abnormally: the command's panic, and a check that failed in
// code the compiler or the C++ library's headers put in.
inline constexpr int kAbnormalStatus = 2;

// Each call below is one system call, made once: repeating an interrupted one is the caller's call,
// with this helper.
template <class Call>
auto until_not_interrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result || result.error().number != kInterrupted) return result;
  }
}

// Files and memory: platform_hosted.cpp on the C library, for the library and the tests.

// Opens `path` for reading only; returns the descriptor.
Result<int> open_read(const char* path);

// Reads at most `size` bytes; returns how many arrived, 0 at end of file.
Result<size_t> read(int fd, char* data, size_t size);

// Returns the size of the regular file behind `fd`, or 0 when the file does not report one
// (pipes, devices, files under /proc); SIZE_MAX for one larger than a size_t can count, as a
// 32-bit machine's may be.
Result<size_t> file_size(int fd);

// Releases `fd`. Linux releases the descriptor even when it reports an error, and nothing was
// written through it, so there is nothing left to act upon.
void close(int fd);

inline constexpr size_t kPageSize = 4096;

// Fresh zeroed pages, readable and writable. `size` is a multiple of kPageSize.
Result<char*> map(size_t size);

// Grows or shrinks a mapping from map(), moving it when it must; the contents come along without
// a copy.
Result<char*> remap(char* data, size_t old_size, size_t new_size);

// Returns pages from map() or remap() to the system. Linux fails this only for a range that is not
// a mapping of the caller's, which would be a fault of the command, not of the system.
void unmap(char* data, size_t size);

// Fills at most `size` bytes at `data` from the kernel's random source, waiting until it is ready,
// as early in a boot it may not be; returns how many it filled. Fails with ENOSYS where the kernel
// has no such source (before Linux 3.17, or behind a filter of system calls).
Result<size_t> random_bytes(unsigned char* data, size_t size);

// True when `path` is on the kernel's process file system, as /proc is where it is mounted.
Result<bool> is_proc_file_system(const char* path);

// Output, the call stack and the end of the process: platform_hosted_process.cpp on the C library, for the
// command on it and the tests. (The library has no need of them, and its shared object carries
// none.)

// Writes at most `size` bytes; returns how many the system took.
Result<size_t> write(int fd, const char* data, size_t size);

// Waits, without a time limit, until `fd` can take more output or has failed for good. A descriptor
// that is not open is the error kBadFile, so that nobody waits on it again.
Result<void> wait_writable(int fd);

// From here on, a write to a pipe whose reader has gone, or past the file size limit, fails (EPIPE,
// EFBIG) instead of ending the process by SIGPIPE or SIGXFSZ: the signals are blocked, and die with
// the process. For an end whose status must be its own.
void keep_output_signals_pending();

// Calls `visit` with each return address of the calls that led to the caller of walk_call_stack(),
// innermost first, until it returns false or the stack ends. It takes no memory but its stack.
using CallVisitor = bool (*)(uintptr_t return_address, void* context);
void walk_call_stack(CallVisitor visit, void* context);

// Ends the process at once with `status`. Should the kernel refuse (a filter of system calls, say),
// it ends by a fault rather than going on.
[[noreturn]] void exit(int status);

}  // namespace machineid::platform
