// SPDX-License-Identifier: MIT
// The abnormal end: a failure's text and the call stack on standard error, then exit status 2.
#include "panic.h"

#include <array>
#include <cstdint>

#include "error_text.h"
#include "output.h"
#include "platform.h"

// Where the linker put the start of the executable, its ELF header.
extern "C" const char __ehdr_start[]  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    __attribute__((visibility("hidden")));

namespace telemetry {

using machineid::detail::Text;

namespace {

// Fills `out` with the return addresses of the calls that led here, innermost first, and returns
// how many there are. It follows the chain of saved frame pointers (each frame holds
// the caller's frame pointer and, above it, the return address) and stops where the chain does not
// climb towards the end of the stack, so a start-up routine that keeps no frame pointer only ends
// the walk.
__attribute__((noinline)) size_t return_addresses(uintptr_t* out, size_t capacity) {
  const uintptr_t end = sys::stack_end();
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  size_t count = 0;
  while (count < capacity && frame % alignof(uintptr_t) == 0 && frame + 2 * sizeof(uintptr_t) <= end) {
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);  // NOLINT(performance-no-int-to-ptr)
    if (slots[1] == 0) break;
    out[count++] = slots[1];
    if (slots[0] <= frame) break;
    frame = slots[0];
  }
  return count;
}

}  // namespace

// Each caller is given as the address of its call instruction (one byte before the return
// address, so that it falls inside the call) relative to where the executable was loaded, which
// is what `addr2line -f -e telemetry ADDRESS` resolves.
void panic(std::string_view text) {
  constexpr size_t kMaxFrames = 64;
  std::array<uintptr_t, kMaxFrames> callers{};
  const size_t depth = return_addresses(callers.data(), callers.size());
  const auto base = reinterpret_cast<uintptr_t>(__ehdr_start);

  Text out;
  out << "panic: " << text << "\n\n";
  for (size_t i = 0; i < depth; ++i) {
    (out << "#" << i << " ").hex(callers[i] - 1 - base) << "\n";
  }
  (void)write_all(sys::kStderr, out.view());
  sys::exit(kPanicStatus);
}

}  // namespace telemetry
