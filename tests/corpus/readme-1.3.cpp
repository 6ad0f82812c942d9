// SPDX-License-Identifier: MIT
// The C++ of version 1.3's README and of its consumer, as they were written then.
#include <machineid/machineid.h>  // find_package(machineid 1.3) and machineid::machineid

#include <cstdio>
#include <string>
#include <system_error>

int main() {
  const machineid::Id128 checked = machineid::id128();  // as systemd-id128 machine-id checks it
  const machineid::Lookup read = machineid::get();      // as the telemetry command reads it

  // The number of a failure is there beside its text, in the system's category.
  const auto check = [](const std::error_code& error) { return !error || error.category() == std::system_category(); };
  if (!check(read.error) || read.failure.empty() == static_cast<bool>(read.error)) return 1;
  if (read.failure.empty()) {
    std::printf("get: %s\n", read.id.c_str());
  } else {
    std::printf("get failed: %s (error %d)\n", read.failure.c_str(), read.error.value());
  }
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
  return machineid::trim(" \t id \r\n") == "id" ? 0 : 1;
}
