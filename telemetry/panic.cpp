// The abnormal end: a failure's text and the call stack on standard error, then exit status 2.
#include "panic.h"

#include <array>
#include <cstdint>

#include "error_text.h"
#include "output.h"
#include "platform.h"

namespace telemetry {

// Each caller is given as the address of its call instruction (one byte before the return
// address, so that it falls inside the call) relative to where the executable was loaded, which
// is what `addr2line -f -e telemetry ADDRESS` resolves.
void panic(std::string_view text) {
  constexpr size_t kMaxFrames = 64;
  std::array<uintptr_t, kMaxFrames> callers{};
  const size_t depth = sys::return_addresses(callers.data(), callers.size());
  const uintptr_t base = sys::image_base();

  Text out;
  out << "panic: " << text << "\n\n";
  for (size_t i = 0; i < depth; ++i) {
    (out << "#" << i << " ").hex(callers[i] - 1 - base) << "\n";
  }
  (void)write_all(sys::kStderr, out.view());
  sys::exit(kPanicStatus);
}

}  // namespace telemetry
