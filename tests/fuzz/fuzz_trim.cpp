// SPDX-License-Identifier: MIT
// Fuzzes the trim on its own: any bytes, the properties of white_space_oracle.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trim.h"
#include "white_space_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  oracle::check_trim(input, machineid::detail::trim_white_space(input), machineid::detail::trim_white_space);
  return 0;
}
