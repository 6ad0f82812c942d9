/* SPDX-License-Identifier: MIT */
/* The module's calls, over the C interface of the machineid library, through Node-API: identifiers
 * as strings of 32 lower-case hexadecimal digits (or as UUIDs), app IDs as text or 16 bytes,
 * failures as Node.js's own system errors. Each call has a form that returns a Promise and makes
 * the call on libuv's thread pool, so that a file that blocks never stops the event loop, and a
 * ...Sync form. */
#define NAPI_VERSION 8
#define _GNU_SOURCE /* strerrorname_np() */
#include <node_api.h>

#include <machineid/machineid.h>

#include <errno.h>
#include <stdbool.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Which call, as each takes an app ID or not and gives an identifier or bytes. */
typedef enum { MACHINE, APP_SPECIFIC, BOOT, BOOT_APP_SPECIFIC, RANDOM, GET } Which;

/* One call: what it was asked, and what the library gave. */
typedef struct {
  Which which;
  int uuid; /* the UUID form asked for */
  unsigned char app_id[16];
  unsigned char id[16];
  struct machineid_call call;
  struct machineid_lookup lookup;
  int error;
  napi_deferred deferred;
  napi_async_work work;
} Call;

/* The identities whose checked identifier the library keeps, as it does after the first success
 * for the life of the process: a call of one of those reads no file, and makes no system call. */
enum { MACHINE_KEPT = 1, BOOT_KEPT = 2 };
static atomic_int kept;

static int identity_of(Which which) {
  return which == MACHINE || which == APP_SPECIFIC ? MACHINE_KEPT : which == BOOT || which == BOOT_APP_SPECIFIC ? BOOT_KEPT : 0;
}

/* The library's call, on whichever thread. */
static void make(Call* c) {
  switch (c->which) {
    case MACHINE:
      c->error = machineid_call_id128(&c->call, c->id);
      break;
    case APP_SPECIFIC:
      c->error = machineid_call_app_specific_id128(&c->call, c->app_id, c->id);
      break;
    case BOOT:
      c->error = machineid_call_boot_id128(&c->call, c->id);
      break;
    case BOOT_APP_SPECIFIC:
      c->error = machineid_call_boot_app_specific_id128(&c->call, c->app_id, c->id);
      break;
    case RANDOM:
      c->error = machineid_call_random_id128(&c->call, c->id);
      break;
    case GET:
      c->error = machineid_call_get(&c->call, &c->lookup);
      break;
  }
  if (c->error == 0) atomic_fetch_or(&kept, identity_of(c->which));
}

/* A thrown or pending exception of `kind` (napi_throw_type_error, napi_throw_range_error) with
 * `message`; NULL, for the caller to return. */
static napi_value refuse(napi_env env, napi_status (*kind)(napi_env, const char*, const char*), const char* message) {
  kind(env, NULL, message);
  return NULL;
}

/* The error of a failed call, as Node.js's system errors are: `code` ("ENOENT"), `errno` (negative,
 * as Node.js gives it), `path` where the failure concerns a file, and the library's text, which
 * names no file, in `message` with the path after it. */
static napi_value error_of(napi_env env, const Call* c) {
  const char* name = strerrorname_np(c->error);
  char code[32];
  if (name == NULL) {
    snprintf(code, sizeof code, "E%d", c->error);
    name = code;
  }
  char message[MACHINEID_FAILURE_TEXT_SIZE + 64];
  if (c->call.path != NULL)
    snprintf(message, sizeof message, "%s: '%s'", c->call.failure, c->call.path);
  else
    snprintf(message, sizeof message, "%s", c->call.failure);
  napi_value code_value = NULL, message_value = NULL, error = NULL, number = NULL, path = NULL;
  if (napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &code_value) != napi_ok ||
      napi_create_string_utf8(env, message, NAPI_AUTO_LENGTH, &message_value) != napi_ok ||
      napi_create_error(env, code_value, message_value, &error) != napi_ok ||
      napi_create_int32(env, -c->error, &number) != napi_ok ||
      napi_set_named_property(env, error, "errno", number) != napi_ok)
    return NULL;
  if (c->call.path != NULL && (napi_create_string_utf8(env, c->call.path, NAPI_AUTO_LENGTH, &path) != napi_ok ||
                               napi_set_named_property(env, error, "path", path) != napi_ok))
    return NULL;
  return error;
}

/* What a call that succeeded gives: the identifier as text, or get()'s bytes as a Buffer. */
static napi_value result_of(napi_env env, const Call* c) {
  napi_value value = NULL;
  if (c->which == GET) {
    if (napi_create_buffer_copy(env, c->lookup.length, c->lookup.id, NULL, &value) != napi_ok) return NULL;
    return value;
  }
  char text[MACHINEID_UUID_TEXT_SIZE];
  if (c->uuid)
    machineid_format_uuid(c->id, text);
  else
    machineid_format_id128(c->id, text);
  if (napi_create_string_utf8(env, text, NAPI_AUTO_LENGTH, &value) != napi_ok) return NULL;
  return value;
}

/* Reads an app ID into `c`: a string of 32 hexadecimal digits or a UUID, in either case, or 16 bytes
 * of a Buffer or any Uint8Array; 0, or -1 with TypeError or RangeError thrown. */
static int app_id_of(napi_env env, napi_value app_id, Call* c) {
  napi_valuetype type = napi_undefined;
  if (app_id == NULL || napi_typeof(env, app_id, &type) != napi_ok) type = napi_undefined;
  bool is_array = false;
  if (type == napi_string) {
    char text[64];
    size_t length = 0;
    if (napi_get_value_string_utf8(env, app_id, text, sizeof text, &length) != napi_ok) return -1;
    /* Longer than any identifier, or holding a NUL, which would end it for the C call. */
    if (length >= sizeof text - 1 || strlen(text) != length || machineid_parse_id128(text, c->app_id) != 0) {
      refuse(env, napi_throw_range_error, "appId is neither 32 hexadecimal digits nor a UUID");
      return -1;
    }
    return 0;
  }
  if (type == napi_object && napi_is_typedarray(env, app_id, &is_array) == napi_ok && is_array) {
    napi_typedarray_type kind = napi_int8_array;
    size_t length = 0;
    void* data = NULL;
    if (napi_get_typedarray_info(env, app_id, &kind, &length, &data, NULL, NULL) != napi_ok) return -1;
    if (kind != napi_uint8_array) {
      refuse(env, napi_throw_type_error, "appId is a string, a Buffer or a Uint8Array, not another typed array");
      return -1;
    }
    if (length != 16) {
      char message[96];
      snprintf(message, sizeof message, "appId of bytes holds 16 of them, not %zu", length);
      refuse(env, napi_throw_range_error, message);
      return -1;
    }
    memcpy(c->app_id, data, 16);
    return 0;
  }
  refuse(env, napi_throw_type_error, "appId is a string of 32 hexadecimal digits or a UUID, a Buffer or a Uint8Array");
  return -1;
}

/* Reads the options ({format: "hex" or "uuid"}) into `c`; 0, or -1 with TypeError or RangeError
 * thrown. */
static int options_of(napi_env env, napi_value options, Call* c) {
  napi_valuetype type = napi_undefined;
  if (options == NULL || napi_typeof(env, options, &type) != napi_ok || type == napi_undefined) return 0;
  if (type != napi_object) {
    refuse(env, napi_throw_type_error, "options is an object, such as {format: \"uuid\"}");
    return -1;
  }
  bool has_format = false;
  napi_value format = NULL;
  if (napi_has_named_property(env, options, "format", &has_format) != napi_ok) return -1;
  if (!has_format) return 0;
  char text[8] = "";
  if (napi_get_named_property(env, options, "format", &format) != napi_ok ||
      napi_typeof(env, format, &type) != napi_ok)
    return -1;
  if (type == napi_undefined) return 0;
  size_t length = 0;
  if (type != napi_string || napi_get_value_string_utf8(env, format, text, sizeof text, &length) != napi_ok ||
      (strcmp(text, "hex") != 0 && strcmp(text, "uuid") != 0)) {
    refuse(env, napi_throw_range_error, "options.format is \"hex\" or \"uuid\"");
    return -1;
  }
  c->uuid = strcmp(text, "uuid") == 0;
  return 0;
}

/* Reads the arguments of `which` into `c`: an app ID where it takes one, then the options (get()
 * takes neither); 0, or -1 with TypeError or RangeError thrown. */
static int arguments_of(napi_env env, napi_callback_info info, Which which, Call* c) {
  napi_value given[2] = {NULL, NULL};
  size_t count = 2;
  if (napi_get_cb_info(env, info, &count, given, NULL, NULL) != napi_ok) return -1;
  const int takes_app_id = which == APP_SPECIFIC || which == BOOT_APP_SPECIFIC;
  if (takes_app_id && app_id_of(env, count < 1 ? NULL : given[0], c) != 0) return -1;
  if (which == GET) return 0;
  return options_of(env, takes_app_id ? given[1] : given[0], c);
}

/* A new call of `which`, from the heap, for the thread pool to make; NULL with an error thrown. */
static Call* new_call(napi_env env, Which which) {
  Call* c = calloc(1, sizeof *c);
  if (c == NULL) napi_throw_error(env, "ENOMEM", "machineid: cannot allocate memory");
  if (c != NULL) c->which = which;
  return c;
}

static void release_call(Call* c) {
  machineid_release(&c->lookup);
  free(c);
}

/* The ...Sync form: the call, here and now. */
static napi_value sync_call(napi_env env, napi_callback_info info, Which which) {
  Call* c = new_call(env, which);
  if (c == NULL) return NULL;
  napi_value value = NULL;
  if (arguments_of(env, info, which, c) == 0) {
    make(c);
    if (c->error == 0) {
      value = result_of(env, c);
    } else {
      napi_value error = error_of(env, c);
      if (error != NULL) napi_throw(env, error);
    }
  }
  release_call(c);
  return value;
}

static void execute(napi_env env, void* data) {
  (void)env;
  make(data);
}

/* Settles the call's promise with what the library gave, on the event loop's thread. */
static void settle(napi_env env, napi_status status, Call* c) {
  napi_value value = NULL;
  if (status == napi_ok && c->error == 0 && (value = result_of(env, c)) != NULL) {
    napi_resolve_deferred(env, c->deferred, value);
  } else {
    napi_value error = status == napi_ok && c->error != 0 ? error_of(env, c) : NULL;
    if (error == NULL) {
      /* No value could be made: the exception that says why, or one of our own. */
      bool pending = false;
      if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
        napi_get_and_clear_last_exception(env, &error);
      } else {
        napi_value message = NULL;
        napi_create_string_utf8(env, "machineid: the call could not be made", NAPI_AUTO_LENGTH, &message);
        napi_create_error(env, NULL, message, &error);
      }
    }
    napi_reject_deferred(env, c->deferred, error);
  }
}

static void complete(napi_env env, napi_status status, void* data) {
  Call* c = data;
  settle(env, status, c);
  napi_delete_async_work(env, c->work);
  release_call(c);
}

/* The Promise form: the call on the thread pool, resolved or rejected on the event loop's thread;
 * arguments that it refuses reject it at once, as Node.js's own promises do. Where the library
 * keeps the identifier already, the call waits for nothing, and is made and settled at once. */
static napi_value async_call(napi_env env, napi_callback_info info, Which which) {
  Call* c = new_call(env, which);
  if (c == NULL) return NULL;
  napi_value promise = NULL, name = NULL, refused = NULL;
  if (napi_create_string_utf8(env, "machineid", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_promise(env, &c->deferred, &promise) != napi_ok) {
    release_call(c);
    return NULL;
  }
  if (arguments_of(env, info, which, c) != 0) {
    if (napi_get_and_clear_last_exception(env, &refused) == napi_ok) napi_reject_deferred(env, c->deferred, refused);
    release_call(c);
    return promise;
  }
  const int identity = identity_of(which);
  if (identity != 0 && (atomic_load(&kept) & identity) != 0) {
    make(c);
    settle(env, napi_ok, c);
    release_call(c);
    return promise;
  }
  if (napi_create_async_work(env, NULL, name, execute, complete, c, &c->work) != napi_ok ||
      napi_queue_async_work(env, c->work) != napi_ok) {
    /* The promise is left unsettled, with the exception thrown in its place. */
    release_call(c);
    napi_throw_error(env, NULL, "machineid: the call could not be queued on the thread pool");
    return NULL;
  }
  return promise;
}

#define CALLS(name, which)                                                                                 \
  static napi_value name##_sync(napi_env env, napi_callback_info info) { return sync_call(env, info, which); } \
  static napi_value name##_async(napi_env env, napi_callback_info info) { return async_call(env, info, which); }
CALLS(machine_id, MACHINE)
CALLS(app_specific, APP_SPECIFIC)
CALLS(boot_id, BOOT)
CALLS(boot_app_specific, BOOT_APP_SPECIFIC)
CALLS(random_id, RANDOM)
CALLS(get, GET)

static napi_value init(napi_env env, napi_value exports) {
  napi_value version = NULL, library_version = NULL;
  if (napi_create_string_utf8(env, MACHINEID_VERSION_STRING, NAPI_AUTO_LENGTH, &version) != napi_ok ||
      napi_create_string_utf8(env, machineid_version(), NAPI_AUTO_LENGTH, &library_version) != napi_ok)
    return NULL;
  const napi_property_descriptor properties[] = {
      {"machineId", NULL, machine_id_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"machineIdSync", NULL, machine_id_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"appSpecific", NULL, app_specific_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"appSpecificSync", NULL, app_specific_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"bootId", NULL, boot_id_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"bootIdSync", NULL, boot_id_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"bootAppSpecific", NULL, boot_app_specific_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"bootAppSpecificSync", NULL, boot_app_specific_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"randomId", NULL, random_id_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"randomIdSync", NULL, random_id_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"get", NULL, get_async, NULL, NULL, NULL, napi_enumerable, NULL},
      {"getSync", NULL, get_sync, NULL, NULL, NULL, napi_enumerable, NULL},
      {"version", NULL, NULL, NULL, NULL, version, napi_enumerable, NULL},
      {"libraryVersion", NULL, NULL, NULL, NULL, library_version, napi_enumerable, NULL},
  };
  if (napi_define_properties(env, exports, sizeof properties / sizeof properties[0], properties) != napi_ok)
    return NULL;
  return exports;
}

NAPI_MODULE_INIT() { return init(env, exports); }
