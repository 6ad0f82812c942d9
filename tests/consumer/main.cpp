// SPDX-License-Identifier: MIT
// Prints what the library's C++ interface gives, one line a call: get(), id128() and
// app_specific(); and checks what the interface promises besides. Built with whichever C++ library
// and ABI the compiler is given.
#include <machineid.h>

#include <cstdio>
#include <string>
#include <system_error>

int main() {
  static_assert(MACHINEID_VERSION_NUMBER >= 10400);
  if (machineid::trim(" \t id \r\n") != "id") return 1;
  if (std::string(machineid_version()) != MACHINEID_VERSION_STRING) return 1;
  // The number of a failure is there beside its text, in the system's category.
  const auto check = [](const std::error_code& error) { return !error || error.category() == std::system_category(); };

  const machineid::Lookup got = machineid::get();
  if (!check(got.error) || got.failure.empty() == static_cast<bool>(got.error)) return 1;
  if (got.failure.empty()) {
    std::printf("get: %s\n", got.id.c_str());
  } else {
    std::printf("get failed: %s (error %d)\n", got.failure.c_str(), got.error.value());
  }

  const machineid::Id128 checked = machineid::id128();
  if (!check(checked.error)) return 1;
  if (checked.error) {
    std::printf("id128 failed: error %d\n", checked.error.value());
  } else {
    std::printf("id128: %s\n", checked.hex().c_str());
  }

  const machineid::Lookup app = machineid::app_specific("8e5c8f2a7e0d4c42a1c2b3d4e5f60718");
  if (!check(app.error)) return 1;
  if (app.failure.empty()) {
    std::printf("app-specific: %s\n", app.id.c_str());
  } else {
    std::printf("app-specific failed: %s (error %d)\n", app.failure.c_str(), app.error.value());
  }
  return 0;
}
