// SPDX-License-Identifier: MIT
// The smallest program of the own entry: configure links it with the compiler and every flag of the
// build, beside the entry, to tell whether they leave it needing nothing the entry does not give.
int main() { return 0; }
