// SPDX-License-Identifier: MIT
// The door to the kernel through the C library for what only the command does: output, the call
// stack and the end of the process. The library links none of it.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <csignal>

#include "platform.h"

namespace machineid::platform {

Result<size_t> write(int fd, const char* data, size_t size) {
  const ssize_t n = ::write(fd, data, size);
  if (n < 0) return Unexpected{Error{errno}};
  return static_cast<size_t>(n);
}

Result<void> wait_writable(int fd) {
  pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
  if (::poll(&p, 1, -1) < 0) return Unexpected{Error{errno}};
  if ((p.revents & POLLNVAL) != 0) return Unexpected{Error{kBadFile}};
  return {};
}

void keep_output_signals_pending() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  // It cannot fail for a valid set; should it, the signals end the process as before.
  (void)sigprocmask(SIG_BLOCK, &signals, nullptr);
}

// The compiler's unwinder, from the tables of every frame: frame pointers do not chain the same way
// on every machine (on s390x, 32-bit ARM and others not at all), the tables do. The first frame it
// reports is this function's own, which is left out.
__attribute__((noinline)) void walk_call_stack(CallVisitor visit, void* context) {
  struct Walk {
    CallVisitor visit;
    void* context;
    bool past_this_frame;
  } walk{visit, context, false};
  _Unwind_Backtrace(
      [](_Unwind_Context* frame, void* state) {
        auto& w = *static_cast<Walk*>(state);
        int before_instruction = 0;
        const uintptr_t address = _Unwind_GetIPInfo(frame, &before_instruction);
        if (address == 0) return _URC_END_OF_STACK;
        if (!w.past_this_frame) {
          w.past_this_frame = true;
          return _URC_NO_REASON;
        }
        return w.visit(address, w.context) ? _URC_NO_REASON : _URC_END_OF_STACK;
      },
      &walk);
}

// Ends the process as the own entry does. Should a filter of system calls refuse exit_group, the
// exit of the one thread ends it with the same status, and should that be refused too, a fault:
// the C library's _exit does not try the second everywhere (glibc 2.41 faults at once).
void exit(int status) {
  (void)::syscall(SYS_exit_group, status);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  (void)::syscall(SYS_exit, status);        // NOLINT(cppcoreguidelines-pro-type-vararg)
  __builtin_trap();
}

}  // namespace machineid::platform
