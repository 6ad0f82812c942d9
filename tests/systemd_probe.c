/* SPDX-License-Identifier: MIT */
/* Asks libsystemd for this machine's identifier and for the one of the application named by the
 * argument, then for the same of this boot, and prints each as 32 digits, one a line, or as
 * "error N" with N the positive error number it gave; then the credentials it asked with: the lines
 * of /proc/self/status that name its user, groups and capabilities, on one line. */
#include <stdio.h>
#include <string.h>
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
  static const char* const credentials[] = {"Uid:", "Gid:", "Groups:", "CapInh:", "CapPrm:", "CapEff:", "CapAmb:"};
  char line[512];
  FILE* status = NULL;
  print(sd_id128_get_machine(&id), id);
  if (argc < 2 || sd_id128_from_string(argv[1], &app) < 0) return 2;
  print(sd_id128_get_machine_app_specific(app, &id), id);
  print(sd_id128_get_boot(&id), id);
  print(sd_id128_get_boot_app_specific(app, &id), id);
  status = fopen("/proc/self/status", "r");
  while (status != NULL && fgets(line, sizeof line, status) != NULL) {
    for (size_t i = 0; i < sizeof credentials / sizeof credentials[0]; ++i) {
      if (strncmp(line, credentials[i], strlen(credentials[i])) == 0) {
        line[strcspn(line, "\n")] = ' ';
        fputs(line, stdout);
      }
    }
  }
  if (status != NULL) fclose(status);
  putchar('\n');
  return 0;
}
