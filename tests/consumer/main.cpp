// Prints this machine's identifier as the telemetry command does, through the library.
#include <machineid.h>

#include <cstdio>

int main() {
  const machineid::Lookup lookup = machineid::get();
  if (!lookup.failure.empty()) {
    std::fprintf(stderr, "panic: %s\n", lookup.failure.c_str());
    return 2;
  }
  std::fwrite(lookup.id.data(), 1, lookup.id.size(), stdout);
  std::fputc('\n', stdout);
  return machineid::trim(" \t id \r\n") == "id" ? 0 : 1;
}
