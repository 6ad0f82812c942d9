// SPDX-License-Identifier: MIT
// Prints what the library's C++ interface gives, one line a call: get(), id128(), app_specific()
// and boot_id128(); and checks what the interface promises besides. Built with whichever C++
// library and ABI the compiler is given.
#include <machineid.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace {

// The application's ID, made once with `systemd-id128 new`, checked when the program is compiled.
constexpr machineid::Id128 kAppId = machineid::parse("8e5c8f2a7e0d4c42a1c2b3d4e5f60718");
static_assert(kAppId, "not an app ID");

void print(const char* what, const machineid::Id128& id) {
  if (id) {
    std::printf("%s: %s\n", what, id.hex().c_str());
  } else {
    std::printf("%s failed: error %d\n", what, id.error.value());
  }
}

}  // namespace

int main() {
  static_assert(MACHINEID_VERSION_NUMBER >= 10500);
  if (machineid::trim(" \t id \r\n") != "id") return 1;
  if (std::string(machineid_version()) != MACHINEID_VERSION_STRING) return 1;

  // The number of a failure is there beside its text, in the system's category.
  const machineid::Lookup got = machineid::get();
  if (got && (!got.failure.empty() || got.error)) return 1;
  if (!got && (got.failure.empty() || got.error.category() != std::system_category())) return 1;
  if (got) {
    std::printf("get: %s\n", got.id.c_str());
  } else {
    std::printf("get failed: %s (error %d)\n", got.failure.c_str(), got.error.value());
  }

  print("id128", machineid::id128());
  print("app-specific", machineid::app_specific(kAppId));
  print("boot", machineid::boot_id128());
  return 0;
}
