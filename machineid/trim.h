// SPDX-License-Identifier: MIT
// Removal of Unicode white space from both ends of an identifier's bytes.
#pragma once

#include <string_view>

namespace machineid::detail {

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Returns the slice of `bytes` between its first and its last character that is not white space,
// decoding UTF-8 inward from each end. A byte that does not begin a valid UTF-8 character is not
// white space, so it stops the trim at its end. Bytes in between pass untouched, NUL included.
std::string_view trim_white_space(std::string_view bytes);

}  // namespace machineid::detail
