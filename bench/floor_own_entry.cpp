// SPDX-License-Identifier: MIT
// The true floor: a program that only exits, entered at its own three instructions.
asm(R"(
        .text
        .globl _start
_start:
        xor %edi, %edi
        mov $231, %eax          # exit_group
        syscall
)");
