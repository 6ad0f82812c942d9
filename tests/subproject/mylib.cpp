// SPDX-License-Identifier: MIT
// A library of the parent project's own, built on machineid.
#include <machineid/machineid.h>

#include <string>

std::string parent_machine_id() { return machineid::get().id; }
