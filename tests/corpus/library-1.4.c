/* SPDX-License-Identifier: MIT */
/* The C of version 1.3's README, 1.4's docs/library.md and 1.4's manual page, as they were written
 * then, with what they left to the reader (send, use, report) made whole. */
#include <machineid/machineid.h> /* cc app.c $(pkg-config --cflags --libs machineid) */
#include <stdio.h>
#include <string.h>

static void send(const char* what) { printf("send: %s\n", what); }
static void use(const char* id, size_t length) { printf("use: %.*s\n", (int)length, id); }
static void report(const char* failure, int error) { printf("report: %s (%d)\n", failure, error); }

static int readme_1_3(void) {
  struct machineid_lookup lookup;
  if (machineid_app_specific("8e5c8f2a7e0d4c42a1c2b3d4e5f60718", &lookup) == 0)
    send(lookup.id); /* 32 hexadecimal digits, stable for this machine and this app */
  machineid_release(&lookup);
  return 0;
}

static int library_1_4(void) {
  static const unsigned char app_id[16] = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                           0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  unsigned char id[16];
  char text[MACHINEID_ID128_TEXT_SIZE];
  struct machineid_lookup lookup;
  int error = machineid_app_specific_id128(app_id, id); /* 0, or ENOENT, ENOMEDIUM, ENOPKG, EUCLEAN, ... */
  if (error == 0) send(machineid_format_id128(id, text));

  if (machineid_get(&lookup) == 0) {
    use(lookup.id, lookup.length); /* the bytes may hold NUL; a NUL follows them */
  } else {
    report(lookup.failure, lookup.error); /* "machineid: open /etc/machine-id: ...", ENOENT */
  }
  machineid_release(&lookup);
  return 0;
}

static int manual_page_1_4(void) {
  static const unsigned char app_id[16] = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                           0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  unsigned char id[16];
  char text[MACHINEID_ID128_TEXT_SIZE];
  int error = machineid_app_specific_id128(app_id, id);
  if (error != 0) {
    fprintf(stderr, "no identifier: %s\n", strerror(error));
    return 0;
  }
  printf("%s\n", machineid_format_id128(id, text));
  return 0;
}

int main(void) { return readme_1_3() + library_1_4() + manual_page_1_4(); }
