/* SPDX-License-Identifier: MIT */
/* Asks libsystemd for this machine's identifier, and for the one of the application named by the
 * argument, and prints each as 32 digits, one a line, or as "error N" with N the positive error
 * number it gave. */
#include <stdio.h>
#include <systemd/sd-id128.h>

static void print(int result, sd_id128_t id) {
  if (result < 0) {
    printf("error %d\n", -result);
  } else {
    char text[SD_ID128_STRING_MAX];
    printf("%s\n", sd_id128_to_string(id, text));
  }
}

int main(int argc, char** argv) {
  sd_id128_t id = SD_ID128_NULL;
  sd_id128_t app = SD_ID128_NULL;
  print(sd_id128_get_machine(&id), id);
  if (argc < 2 || sd_id128_from_string(argv[1], &app) < 0) return 2;
  print(sd_id128_get_machine_app_specific(app, &id), id);
  return 0;
}
