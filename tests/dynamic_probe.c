/* SPDX-License-Identifier: MIT */
/* A dynamically linked program that only prints, to tell whether an emulator runs such programs. */
#include <stdio.h>

int main(void) { return puts("a dynamically linked program runs") < 0; }
