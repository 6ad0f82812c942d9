/* SPDX-License-Identifier: MIT */
/* Prints what the library's C interface gives, one line a call: machineid_get(), machineid_id128(),
 * machineid_app_specific_id128() and machineid_boot_id128(), as the C++ consumer prints them; and
 * checks what the interface promises besides. */
#include <machineid/machineid.h>
#include <stdio.h>
#include <string.h>

/* The application's ID, made once with `systemd-id128 new`, as an identifier's value. */
static const machineid_id128_t app_id =
    MACHINEID_ID128_MAKE(8e, 5c, 8f, 2a, 7e, 0d, 4c, 42, a1, c2, b3, d4, e5, f6, 07, 18);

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
  machineid_id128_t id;
  machineid_id128_t copy;
  size_t offset = 0;
  int error = 0;
  int broken = 0;
  if (machineid_trim(" \t id \r\n", 8, &offset) != 2 || offset != 3) return 1;
  if (strcmp(machineid_version(), MACHINEID_VERSION_STRING) != 0) return 1;

  error = machineid_get(&lookup);
  broken |= print_lookup("get", error, &lookup);
  error = machineid_id128(id.bytes);
  broken |= print_id128("id128", error, id.bytes);
  error = machineid_app_specific_id128(app_id.bytes, id.bytes);
  broken |= print_id128("app-specific", error, id.bytes);
  copy = id; /* a value, assigned whole */
  broken |= machineid_id128_equal(copy.bytes, id.bytes) ? 0 : 1;
  error = machineid_boot_id128(id.bytes);
  broken |= print_id128("boot", error, id.bytes);
  return broken;
}
