// SPDX-License-Identifier: MIT
// Times calls of the machineid library in a loop: one kind of call per run.
//
//   library CALL COUNT
//     makes COUNT calls of CALL (get, id128, app_specific, c_get, c_id128, c_app_specific) and
//     prints the mean wall time of one call in microseconds.
#include <machineid/machineid.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kAppId = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";

// One call; returns its result's size, so that the call cannot be left out.
size_t call(const char* which) {
  if (std::strcmp(which, "get") == 0) return machineid::get().id.size();
  if (std::strcmp(which, "id128") == 0) return machineid::id128().error ? 0 : 16;
  if (std::strcmp(which, "app_specific") == 0) return machineid::app_specific(kAppId).id.size();
  if (std::strcmp(which, "c_id128") == 0) {
    unsigned char id[16];
    return machineid_id128(id) == 0 ? sizeof id : 0;
  }
  machineid_lookup lookup{};
  if (std::strcmp(which, "c_get") == 0) {
    machineid_get(&lookup);
  } else if (std::strcmp(which, "c_app_specific") == 0) {
    machineid_app_specific(kAppId, &lookup);
  } else {
    std::fprintf(stderr, "library: no call named %s\n", which);
    std::exit(1);
  }
  const size_t size = lookup.length;
  machineid_release(&lookup);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: library CALL COUNT\n");
    return 1;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  size_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) total += call(argv[1]);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", count > 0 ? took.count() / static_cast<double>(count) : 0.0);
  return total == 0 && count > 0 ? 1 : 0;
}
