// SPDX-License-Identifier: MIT
// Prints this machine's identifier as the telemetry command does, through the library's C++
// interface, and checks what the interface promises besides.
#include <machineid.h>

#include <cstdio>
#include <system_error>

int main() {
  static_assert(MACHINEID_VERSION_MAJOR == 1 && MACHINEID_VERSION_MINOR >= 1);
  const machineid::Lookup lookup = machineid::get();
  if (machineid::trim(" \t id \r\n") != "id") return 1;
  if (!lookup.failure.empty()) {
    // The number of the failure is there beside its text, in the system's category.
    if (!lookup.error || lookup.error.category() != std::system_category()) return 1;
    std::fprintf(stderr, "panic: %s\n", lookup.failure.c_str());
    return 2;
  }
  if (lookup.error) return 1;
  std::fwrite(lookup.id.data(), 1, lookup.id.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
