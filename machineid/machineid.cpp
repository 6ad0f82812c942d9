// This machine's identifier for C++ programs: the lookup the telemetry command makes, in-process.
#include "machineid.h"

#include "error_text.h"
#include "reader.h"
#include "trim.h"

namespace machineid {

Lookup get() {
  const auto id = detail::get_machine_id();
  if (id) return {std::string(id->text()), {}};
  detail::Text text;
  text << id.error();
  return {{}, std::string(text.view())};
}

std::string_view trim(std::string_view bytes) { return detail::trim_white_space(bytes); }

}  // namespace machineid
