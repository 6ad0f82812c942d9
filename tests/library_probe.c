/* SPDX-License-Identifier: MIT */
/* What the C library, linked into this program, makes of the files of the tree that it runs in:
 * one JSON object, of the form of python/tests/probe.py's answers of the C library ("value": 32
 * digits, or "errno" and "text", the failure's text where the call gives one), and the answers of
 * the calls of 1.7 ("call_machine", ...), whose failures say their text and "path".
 *
 * Usage: library_probe APP_ID */
#include <machineid/machineid.h>
#include <stdio.h>
#include <string.h>

static void put_text(const char* text) {
  putchar('"');
  for (; *text != '\0'; ++text) {
    const unsigned char c = (unsigned char)*text;
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c < 0x20 || c >= 0x7f)
      printf("\\u%04x", c);
    else
      putchar(c);
  }
  putchar('"');
}

static void put_identifier(const char* name, int error, const unsigned char id[16]) {
  char text[MACHINEID_ID128_TEXT_SIZE];
  printf("\"%s\": ", name);
  if (error != 0)
    printf("{\"errno\": %d, \"text\": null}", error);
  else
    printf("{\"value\": \"%s\"}", machineid_format_id128(id, text));
}

static void put_lookup(const char* name, int error, struct machineid_lookup* lookup) {
  size_t i;
  printf("\"%s\": ", name);
  if (error != 0) {
    printf("{\"errno\": %d, \"text\": ", error);
    put_text(lookup->failure);
    putchar('}');
  } else {
    /* The bytes as hexadecimal digits, as probe.py gives a lookup's bytes. */
    printf("{\"value\": \"");
    for (i = 0; i < lookup->length; ++i) printf("%02x", (unsigned char)lookup->id[i]);
    printf("\"}");
  }
  machineid_release(lookup);
}

static void put_call(const char* name, int error, const struct machineid_call* call, const unsigned char id[16]) {
  if (error == 0) {
    put_identifier(name, error, id);
    return;
  }
  printf("\"%s\": {\"errno\": %d, \"text\": ", name, error);
  put_text(call->failure);
  printf(", \"path\": ");
  if (call->path != NULL)
    put_text(call->path);
  else
    printf("null");
  putchar('}');
}

int main(int argc, char** argv) {
  unsigned char app[16];
  unsigned char id[16];
  struct machineid_lookup lookup;
  struct machineid_call call;
  if (argc != 2 || machineid_parse_id128(argv[1], app) != 0) {
    fprintf(stderr, "usage: library_probe APP_ID\n");
    return 2;
  }
  putchar('{');
  put_identifier("machine", machineid_id128(id), id);
  printf(", ");
  put_identifier("app", machineid_app_specific_id128(app, id), id);
  printf(", ");
  put_lookup("app_text", machineid_app_specific(argv[1], &lookup), &lookup);
  printf(", ");
  put_lookup("get", machineid_get(&lookup), &lookup);
  printf(", ");
  put_identifier("boot", machineid_boot_id128(id), id);
  printf(", ");
  put_identifier("boot_app", machineid_boot_app_specific_id128(app, id), id);
  memset(&call, 0, sizeof call);
  printf(", ");
  put_call("call_machine", machineid_call_id128(&call, id), &call, id);
  printf(", ");
  put_call("call_app", machineid_call_app_specific_id128(&call, app, id), &call, id);
  printf(", ");
  put_call("call_boot", machineid_call_boot_id128(&call, id), &call, id);
  printf(", ");
  put_call("call_boot_app", machineid_call_boot_app_specific_id128(&call, app, id), &call, id);
  printf("}\n");
  return fflush(stdout) == 0 ? 0 : 1;
}
