// SPDX-License-Identifier: MIT
// telemetry: prints this machine's identifier, or ends with a "panic: " diagnostic and status 2.
#include "error_text.h"
#include "failure.h"
#include "output.h"
#include "panic.h"
#include "platform.h"
#include "reader.h"

using machineid::detail::get_machine_id;
using machineid::detail::Text;

// Arguments, environment and standard input are never looked at.
int main() {
  auto id = get_machine_id();
  if (!id) {
    Text text;
    text << id.error();
    telemetry::panic(text.view());
  }
  // A failed write is not the command's failure: the identifier was had, so the status stays 0.
  (void)telemetry::write_all(machineid::platform::kStdout, id->line());
  return 0;
}
