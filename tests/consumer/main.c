/* SPDX-License-Identifier: MIT */
/* Prints what the library's C interface gives, one line a call: machineid_get(), machineid_id128()
 * and machineid_app_specific(), as the C++ consumer prints them; and checks what the interface
 * promises besides. */
#include <machineid/machineid.h>
#include <stdio.h>
#include <string.h>

/* Prints one lookup's line, with `what` before it, and releases it; 0 when it kept its promises. */
static int print(const char* what, int error, struct machineid_lookup* lookup) {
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

int main(void) {
  struct machineid_lookup lookup;
  unsigned char id[16];
  size_t offset = 0;
  int error = 0;
  int broken = 0;
  if (machineid_trim(" \t id \r\n", 8, &offset) != 2 || offset != 3) return 1;
  if (strcmp(machineid_version(), MACHINEID_VERSION_STRING) != 0) return 1;

  error = machineid_get(&lookup);
  broken |= print("get", error, &lookup);

  error = machineid_id128(id);
  if (error != 0) {
    printf("id128 failed: error %d\n", error);
  } else {
    int i = 0;
    printf("id128: ");
    for (i = 0; i < 16; ++i) printf("%02x", id[i]);
    printf("\n");
  }

  error = machineid_app_specific("8e5c8f2a7e0d4c42a1c2b3d4e5f60718", &lookup);
  broken |= print("app-specific", error, &lookup);
  return broken;
}
