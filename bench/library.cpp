// SPDX-License-Identifier: MIT
// Times calls of the machineid library, and of libsystemd's sd-id128 beside it where it is built
// with it: one kind of call per run.
//
//   library repeat CALL COUNT
//     makes COUNT calls of CALL and prints the mean wall time of one call in nanoseconds.
//   library first CALL
//     makes one call of CALL, the first of the process, and prints its wall time in nanoseconds.
//   library hold
//     reads the identifier once with machineid_get() and prints its size in bytes and the peak
//     resident memory of the process in KiB, before the call and after it.
//
// CALL is id128, app_specific_id128, app_specific, boot_id128, boot_app_specific_id128, get, c_get
// (with the release), nothing (a call that does nothing, whose first costs the rest of the run), or,
// with libsystemd, sd_id128_get_machine, sd_id128_get_machine_app_specific, sd_id128_get_boot and
// sd_id128_get_boot_app_specific.
#include <machineid/machineid.h>
#if defined(BENCH_LIBSYSTEMD)
#include <systemd/sd-id128.h>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* kAppId = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";
constexpr std::array<std::uint8_t, 16> kAppIdBytes = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                                      0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

// One call; returns a byte of its result, never 0 on success, so that the call cannot be left out.
using Call = unsigned (*)();

unsigned id128() {
  unsigned char id[16];
  return machineid_id128(id) == 0 ? id[0] | 1U : 0;
}
unsigned app_specific_id128() {
  unsigned char id[16];
  return machineid_app_specific_id128(kAppIdBytes.data(), id) == 0 ? id[0] | 1U : 0;
}
unsigned app_specific() {
  machineid_lookup lookup{};
  const unsigned got = machineid_app_specific(kAppId, &lookup) == 0 ? static_cast<unsigned char>(lookup.id[0]) | 1U : 0;
  machineid_release(&lookup);
  return got;
}
unsigned boot_id128() {
  unsigned char id[16];
  return machineid_boot_id128(id) == 0 ? id[0] | 1U : 0;
}
unsigned boot_app_specific_id128() {
  unsigned char id[16];
  return machineid_boot_app_specific_id128(kAppIdBytes.data(), id) == 0 ? id[0] | 1U : 0;
}
unsigned nothing() { return 1; }
unsigned get() { return static_cast<unsigned>(machineid::get().id.size()); }
unsigned c_get() {
  machineid_lookup lookup{};
  const unsigned got = machineid_get(&lookup) == 0 ? static_cast<unsigned>(lookup.length) : 0;
  machineid_release(&lookup);
  return got;
}
#if defined(BENCH_LIBSYSTEMD)
unsigned sd_machine() {
  sd_id128_t id;
  return sd_id128_get_machine(&id) == 0 ? id.bytes[0] | 1U : 0;
}
unsigned sd_app_specific() {
  sd_id128_t app;
  std::memcpy(app.bytes, kAppIdBytes.data(), sizeof app.bytes);
  sd_id128_t id;
  return sd_id128_get_machine_app_specific(app, &id) == 0 ? id.bytes[0] | 1U : 0;
}
unsigned sd_boot() {
  sd_id128_t id;
  return sd_id128_get_boot(&id) == 0 ? id.bytes[0] | 1U : 0;
}
unsigned sd_boot_app_specific() {
  sd_id128_t app;
  std::memcpy(app.bytes, kAppIdBytes.data(), sizeof app.bytes);
  sd_id128_t id;
  return sd_id128_get_boot_app_specific(app, &id) == 0 ? id.bytes[0] | 1U : 0;
}
#endif

Call call_named(const char* name) {
  const struct {
    const char* name;
    Call call;
  } calls[] = {
      {"id128", id128},
      {"app_specific_id128", app_specific_id128},
      {"app_specific", app_specific},
      {"get", get},
      {"c_get", c_get},
      {"boot_id128", boot_id128},
      {"boot_app_specific_id128", boot_app_specific_id128},
      {"nothing", nothing},
#if defined(BENCH_LIBSYSTEMD)
      {"sd_id128_get_machine", sd_machine},
      {"sd_id128_get_machine_app_specific", sd_app_specific},
      {"sd_id128_get_boot", sd_boot},
      {"sd_id128_get_boot_app_specific", sd_boot_app_specific},
#endif
  };
  for (const auto& c : calls) {
    if (std::strcmp(c.name, name) == 0) return c.call;
  }
  std::fprintf(stderr, "library: no call named %s\n", name);
  std::exit(1);
}

// The peak resident memory of this process, in KiB, as the kernel counts it.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 2) {
    const long before = peak_kib();
    machineid_lookup lookup{};
    const int error = machineid_get(&lookup);
    std::printf("%zu %ld %ld\n", lookup.length, before, peak_kib());
    machineid_release(&lookup);
    return error;
  }
  if (mode == "first" && argc == 3) {
    const Call call = call_named(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    const unsigned got = call();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%.0f\n", took.count());
    return got == 0 ? 1 : 0;
  }
  if (mode == "repeat" && argc == 4) {
    const Call call = call_named(argv[2]);
    const long count = std::strtol(argv[3], nullptr, 10);
    unsigned total = call();  // the first call, which reads the file, is not timed
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) total |= call();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", count > 0 ? took.count() / static_cast<double>(count) : 0.0);
    return total == 0 ? 1 : 0;
  }
  std::fprintf(stderr, "usage: library repeat CALL COUNT | library first CALL | library hold\n");
  return 1;
}
