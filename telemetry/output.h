// SPDX-License-Identifier: MIT
// Output that goes out in full: short writes completed, interruptions repeated, full pipes waited on.
#pragma once

#include <string_view>

#include "platform.h"

namespace telemetry {

namespace sys = machineid::detail::sys;
using machineid::detail::Unexpected;

// Writes all of `bytes` through `stream`, which offers the platform's write() and wait_writable()
// for one descriptor. Fails with the first error that is neither an interruption nor a full
// non-blocking descriptor; a write that takes nothing is the error kIoError, not a reason to loop.
template <class Stream>
sys::Result<void> write_all(Stream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const sys::Result<size_t> written = stream.write(bytes.data(), bytes.size());
    if (written) {
      if (*written == 0) return Unexpected{sys::Error{sys::kIoError}};
      bytes.remove_prefix(*written);
    } else if (written.error().number == sys::kWouldBlock) {
      const auto ready = sys::until_not_interrupted([&] { return stream.wait_writable(); });
      if (!ready) return ready;
    } else if (written.error().number != sys::kInterrupted) {
      return Unexpected{written.error()};
    }
  }
  return {};
}

// A descriptor of this process, seen as a stream for write_all().
struct Descriptor {
  int fd;
  [[nodiscard]] sys::Result<size_t> write(const char* data, size_t size) const { return sys::write(fd, data, size); }
  [[nodiscard]] sys::Result<void> wait_writable() const { return sys::wait_writable(fd); }
};

// Writes all of `bytes` to the descriptor `fd`, as write_all() does.
sys::Result<void> write_all(int fd, std::string_view bytes);

}  // namespace telemetry
