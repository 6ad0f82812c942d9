/* SPDX-License-Identifier: MIT */
/* The header's place in version 1.0, kept for the programs that include it from there. */
#pragma once

#include <machineid/machineid.h> /* IWYU pragma: export */
