// SPDX-License-Identifier: MIT
// The C++ of version 1.4's docs/library.md and README, as they were written then, with what they
// left to the reader (send, use, ask_for_access) made whole.
#include <machineid/machineid.h>  // find_package(machineid 1.4) and machineid::machineid

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

void send(const std::string& what) { std::printf("send: %s\n", what.c_str()); }
void use(const std::string& id) { std::printf("use: %s\n", id.c_str()); }
void ask_for_access() { std::printf("ask for access\n"); }

}  // namespace

int main() {
  constexpr std::array<std::uint8_t, 16> kAppId = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                                   0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  const machineid::Id128 app = machineid::app_specific(kAppId);
  if (!app.error) send(app.uuid());

  const machineid::Lookup lookup = machineid::get();
  if (lookup.failure.empty())
    use(lookup.id);
  else if (lookup.error == std::errc::permission_denied)
    ask_for_access();

  const machineid::Id128 checked = machineid::id128();  // as systemd's sd_id128_get_machine() checks it
  const machineid::Lookup read = machineid::get();      // as the telemetry command reads it
  return checked.error == app.error && read.error == lookup.error ? 0 : 1;
}
