/* SPDX-License-Identifier: MIT */
/* Prints this machine's identifier as the telemetry command does, through the library's C
 * interface, and checks what the interface promises besides. */
#include <machineid/machineid.h>
#include <stdio.h>

int main(void) {
  struct machineid_lookup lookup;
  const int error = machineid_get(&lookup);
  int status = 0;
  if (error != lookup.error) return 1;
  if (error != 0) {
    if (lookup.id != NULL || lookup.length != 0 || lookup.failure == NULL) return 1;
    fprintf(stderr, "panic: %s\n", lookup.failure);
    status = 2;
  } else {
    if (lookup.id == NULL || lookup.id[lookup.length] != '\0' || lookup.failure != NULL) return 1;
    fwrite(lookup.id, 1, lookup.length, stdout);
    fputc('\n', stdout);
  }
  machineid_release(&lookup);
  if (lookup.id != NULL || lookup.length != 0 || lookup.failure != NULL || lookup.error != 0) return 1;
  return status;
}
