/* SPDX-License-Identifier: MIT */
/* Prints what the library's C interface gives, one line a call: machineid_get(), machineid_id128(),
 * machineid_app_specific_id128() and machineid_boot_id128(), as the C++ consumer prints them; and
 * checks what the interface promises besides. */
#include <machineid/machineid.h>
#include <stdio.h>
#include <string.h>

/* The application's ID, made once with `systemd-id128 new`. */
static const unsigned char app_id[16] = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                         0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

/* Prints one lookup's line, with `what` before it, and releases it; 0 when it kept its promises. */
static int print_lookup(const char* what, int error, struct machineid_lookup* lookup) {
  int kept = error == lookup->error;
  if (error != 0) {
    kept = kept && lookup->id == NULL && lookup->length == 0 && lookup->failure != NULL;
    printf("%s failed: %s (error %d)\n", what, lookup->failure, error);
  } else {
    kept = kept && lookup->id != NULL && lookup->id[lookup->length] == '\0' && lookup->failure == NULL;
    printf("%s: ", what);
    fwrite(lookup->id, 1, lookup->length, stdout);
    fputc('\n', stdout);
  }
  machineid_release(lookup);
  kept = kept && lookup->id == NULL && lookup->length == 0 && lookup->failure == NULL && lookup->error == 0;
  return kept ? 0 : 1;
}

/* Prints one identifier's line; 0 when the call kept its promises (zeros on a failure). */
static int print_id128(const char* what, int error, const unsigned char id[static 16]) {
  char text[MACHINEID_ID128_TEXT_SIZE];
  if (error != 0) {
    printf("%s failed: error %d\n", what, error);
    return machineid_id128_is_null(id) ? 0 : 1;
  }
  printf("%s: %s\n", what, machineid_format_id128(id, text));
  return 0;
}

int main(void) {
  struct machineid_lookup lookup;
  unsigned char id[16];
  size_t offset = 0;
  int error = 0;
  int broken = 0;
  if (machineid_trim(" \t id \r\n", 8, &offset) != 2 || offset != 3) return 1;
  if (strcmp(machineid_version(), MACHINEID_VERSION_STRING) != 0) return 1;

  error = machineid_get(&lookup);
  broken |= print_lookup("get", error, &lookup);
  error = machineid_id128(id);
  broken |= print_id128("id128", error, id);
  error = machineid_app_specific_id128(app_id, id);
  broken |= print_id128("app-specific", error, id);
  error = machineid_boot_id128(id);
  broken |= print_id128("boot", error, id);
  return broken;
}
