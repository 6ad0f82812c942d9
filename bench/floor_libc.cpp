// SPDX-License-Identifier: MIT
// A static program that starts the C library and does nothing else.
int main() { return 0; }
