/* SPDX-License-Identifier: MIT */
/* The module's calls, over the C interface of libmachineid.so.1: identifiers as uuid.UUID, app IDs
 * in each form a program holds one, failures as the OSError of their error number. */
#define Py_LIMITED_API 0x030B0000 /* one build for Python 3.11 and every later one */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <machineid/machineid.h>

#include <string.h>

/* What every call needs from the uuid module, found once at import. */
typedef struct {
  PyObject* uuid_type;    /* uuid.UUID */
  PyObject* safe_unknown; /* uuid.SafeUUID.unknown: nothing is known of how the bytes were made */
  PyObject* int_name;     /* "int" and "is_safe", the slots of a UUID */
  PyObject* is_safe_name;
} State;

static State* state_of(PyObject* module) { return (State*)PyModule_GetState(module); }

/* A uuid.UUID of the 16 bytes at `id`, made as UUID.__init__ makes one from its bytes: an integer,
 * big-endian, in its slot `int`, and SafeUUID.unknown in `is_safe`. Set directly, as __init__ does
 * through object.__setattr__, since a call of UUID(bytes=...) costs more than the identifier. */
static PyObject* uuid_of(State* state, const unsigned char id[16]) {
  unsigned long long high = 0;
  unsigned long long low = 0;
  for (int i = 0; i < 8; i++) {
    high = high << 8 | id[i];
    low = low << 8 | id[8 + i];
  }
  PyObject* value = NULL;
  PyObject* high_value = PyLong_FromUnsignedLongLong(high);
  PyObject* sixty_four = PyLong_FromLong(64);
  PyObject* low_value = PyLong_FromUnsignedLongLong(low);
  PyObject* shifted = high_value && sixty_four ? PyNumber_Lshift(high_value, sixty_four) : NULL;
  if (shifted && low_value) value = PyNumber_Or(shifted, low_value);
  Py_XDECREF(high_value);
  Py_XDECREF(sixty_four);
  Py_XDECREF(low_value);
  Py_XDECREF(shifted);
  if (value == NULL) return NULL;
  allocfunc alloc = (allocfunc)PyType_GetSlot((PyTypeObject*)state->uuid_type, Py_tp_alloc);
  PyObject* uuid = alloc ? alloc((PyTypeObject*)state->uuid_type, 0) : NULL;
  if (uuid == NULL || PyObject_GenericSetAttr(uuid, state->int_name, value) != 0 ||
      PyObject_GenericSetAttr(uuid, state->is_safe_name, state->safe_unknown) != 0) {
    Py_XDECREF(uuid);
    uuid = NULL;
  }
  Py_DECREF(value);
  return uuid;
}

/* Sets OSError for the error number `error`: its subclass (FileNotFoundError for ENOENT, ...), with
 * `text` (or else the system's text of the number) and the file's name, when there is one. */
static PyObject* raise_error(int error, const char* text, const char* path) {
  PyObject* exception = path ? PyObject_CallFunction(PyExc_OSError, "iss", error, text ? text : strerror(error), path)
                             : PyObject_CallFunction(PyExc_OSError, "is", error, text ? text : strerror(error));
  if (exception != NULL) {
    PyErr_SetObject((PyObject*)Py_TYPE(exception), exception);
    Py_DECREF(exception);
  }
  return NULL;
}

/* A failure of the machine's checked identifier, with the library's text of it. The C interface
 * gives that text only with a lookup, so the failure is looked up once more, through the
 * app-specific identifier as text, which reads the identifier the same way; should that find one
 * after all, the system's text of the first error is used. */
static PyObject* raise_machine_error(int error) {
  struct machineid_lookup lookup = {NULL, 0, NULL, 0};
  PyObject* result = NULL;
  Py_BEGIN_ALLOW_THREADS;
  if (machineid_app_specific("00000000000000000000000000000000", &lookup) == 0) machineid_release(&lookup);
  Py_END_ALLOW_THREADS;
  result = raise_error(error, lookup.error == error ? lookup.failure : NULL, MACHINEID_SYSTEMD_PATH);
  machineid_release(&lookup);
  return result;
}

/* The 16 bytes of an app ID given as a uuid.UUID, as 16 bytes (any object of the buffer protocol,
 * such as bytes, bytearray or memoryview), or as 32 hexadecimal digits or a UUID in text, into
 * `app_id`; 0, or -1 with TypeError or ValueError set. */
static int app_id_of(State* state, PyObject* given, unsigned char app_id[16]) {
  int is_uuid = PyObject_IsInstance(given, state->uuid_type);
  if (is_uuid < 0) return -1;
  if (is_uuid) {
    PyObject* value = PyObject_GetAttr(given, state->int_name);
    PyObject* sixty_four = PyLong_FromLong(64);
    PyObject* high = value && sixty_four ? PyNumber_Rshift(value, sixty_four) : NULL;
    unsigned long long high_bits = high ? PyLong_AsUnsignedLongLong(high) : 0;
    unsigned long long low_bits = value ? PyLong_AsUnsignedLongLongMask(value) : 0;
    Py_XDECREF(value);
    Py_XDECREF(sixty_four);
    Py_XDECREF(high);
    if (PyErr_Occurred()) {
      /* An int below 0 or of more than 128 bits, in a subclass that makes its own. */
      if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError, "an app ID that is a UUID has an int of 128 bits");
      }
      return -1;
    }
    for (int i = 7; i >= 0; i--) {
      app_id[i] = (unsigned char)(high_bits & 0xff);
      app_id[8 + i] = (unsigned char)(low_bits & 0xff);
      high_bits >>= 8;
      low_bits >>= 8;
    }
    return 0;
  }
  if (PyUnicode_Check(given)) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(given, &length);
    if (text == NULL) return -1;
    /* A NUL inside the text would end it for the C call, which would parse what comes before. */
    if ((size_t)length != strlen(text) || machineid_parse_id128(text, app_id) != 0) {
      PyErr_Format(PyExc_ValueError, "app ID %R is neither 32 hexadecimal digits nor a UUID", given);
      return -1;
    }
    return 0;
  }
  if (PyObject_CheckBuffer(given)) {
    Py_buffer view;
    if (PyObject_GetBuffer(given, &view, PyBUF_SIMPLE) != 0) {
      if (PyErr_ExceptionMatches(PyExc_BufferError)) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError, "an app ID of bytes is 16 contiguous bytes");
      }
      return -1;
    }
    Py_ssize_t length = view.len;
    if (length == 16) memcpy(app_id, view.buf, 16);
    PyBuffer_Release(&view);
    if (length != 16) {
      PyErr_Format(PyExc_ValueError, "an app ID of bytes has 16 of them, not %zd", length);
      return -1;
    }
    return 0;
  }
  PyObject* type_name = PyType_GetName(Py_TYPE(given));
  if (type_name != NULL) {
    PyErr_Format(PyExc_TypeError, "an app ID is a uuid.UUID, 16 bytes or a str, not %U", type_name);
    Py_DECREF(type_name);
  }
  return -1;
}

/* Whose identifier a call gives, which says what its failure concerns. */
typedef enum { MACHINE, BOOT, NONE } Whose;

static PyObject* raise_failure(Whose whose, int error) {
  if (whose == MACHINE) return raise_machine_error(error);
  return raise_error(error, NULL, whose == BOOT ? MACHINEID_BOOT_ID_PATH : NULL);
}

static PyObject* identifier(PyObject* module, int (*fill)(unsigned char[16]), Whose whose) {
  unsigned char id[16];
  int error = 0;
  Py_BEGIN_ALLOW_THREADS;
  error = fill(id);
  Py_END_ALLOW_THREADS;
  return error == 0 ? uuid_of(state_of(module), id) : raise_failure(whose, error);
}

static PyObject* identifier_for(PyObject* module, PyObject* given,
                                int (*fill)(const unsigned char[16], unsigned char[16]), Whose whose) {
  unsigned char app_id[16];
  unsigned char id[16];
  int error = 0;
  if (app_id_of(state_of(module), given, app_id) != 0) return NULL;
  Py_BEGIN_ALLOW_THREADS;
  error = fill(app_id, id);
  Py_END_ALLOW_THREADS;
  return error == 0 ? uuid_of(state_of(module), id) : raise_failure(whose, error);
}

static PyObject* machine_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_id128, MACHINE);
}

static PyObject* boot_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_boot_id128, BOOT);
}

static PyObject* random_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_random_id128, NONE);
}

static PyObject* app_specific(PyObject* module, PyObject* app_id) {
  return identifier_for(module, app_id, machineid_app_specific_id128, MACHINE);
}

static PyObject* boot_app_specific(PyObject* module, PyObject* app_id) {
  return identifier_for(module, app_id, machineid_boot_app_specific_id128, BOOT);
}

static PyObject* get(PyObject* module, PyObject* unused) {
  (void)module;
  (void)unused;
  struct machineid_lookup lookup = {NULL, 0, NULL, 0};
  int error = 0;
  Py_BEGIN_ALLOW_THREADS;
  error = machineid_get(&lookup);
  Py_END_ALLOW_THREADS;
  if (error != 0) {
    /* The library's own text of a want of memory is no failure of the file. */
    PyObject* result = machineid_out_of_memory(&lookup) ? PyErr_NoMemory()
                                                        : raise_error(error, lookup.failure, MACHINEID_SYSTEMD_PATH);
    machineid_release(&lookup);
    return result;
  }
  PyObject* bytes = PyBytes_FromStringAndSize(lookup.id, (Py_ssize_t)lookup.length);
  machineid_release(&lookup);
  return bytes;
}

/* The texts that pydoc shows; machineid/__init__.py is the module's page. */
static PyMethodDef methods[] = {
    {"machine_id", machine_id, METH_NOARGS,
     "machine_id() -> uuid.UUID\n--\n\nThis machine's identifier, checked as systemd checks it."},
    {"app_specific", app_specific, METH_O,
     "app_specific(app_id) -> uuid.UUID\n--\n\nThis machine's identifier for the application app_id."},
    {"boot_id", boot_id, METH_NOARGS, "boot_id() -> uuid.UUID\n--\n\nThe identifier of this boot."},
    {"boot_app_specific", boot_app_specific, METH_O,
     "boot_app_specific(app_id) -> uuid.UUID\n--\n\nThis boot's identifier for the application app_id."},
    {"random_id", random_id, METH_NOARGS,
     "random_id() -> uuid.UUID\n--\n\nA new random identifier, a version-4 UUID, from the kernel's random source."},
    {"get", get, METH_NOARGS,
     "get() -> bytes\n--\n\nThe identifier as the telemetry command reads it: the trimmed contents of\n"
     "/var/lib/dbus/machine-id, or else of /etc/machine-id, never checked."},
    {NULL, NULL, 0, NULL},
};

static int init(PyObject* module) {
  State* state = state_of(module);
  PyObject* uuid = PyImport_ImportModule("uuid");
  if (uuid == NULL) return -1;
  state->uuid_type = PyObject_GetAttrString(uuid, "UUID");
  PyObject* safe = PyObject_GetAttrString(uuid, "SafeUUID");
  Py_DECREF(uuid);
  state->safe_unknown = safe ? PyObject_GetAttrString(safe, "unknown") : NULL;
  Py_XDECREF(safe);
  state->int_name = PyUnicode_InternFromString("int");
  state->is_safe_name = PyUnicode_InternFromString("is_safe");
  if (!state->uuid_type || !state->safe_unknown || !state->int_name || !state->is_safe_name) return -1;
  if (!PyType_Check(state->uuid_type)) {
    PyErr_SetString(PyExc_ImportError, "uuid.UUID is not a class");
    return -1;
  }
  /* The version of the header that the module was built with, and of the library it loaded. */
  if (PyModule_AddStringConstant(module, "__version__", MACHINEID_VERSION_STRING) != 0 ||
      PyModule_AddStringConstant(module, "library_version", machineid_version()) != 0)
    return -1;
  return 0;
}

static int traverse(PyObject* module, visitproc visit, void* arg) {
  State* state = state_of(module);
  Py_VISIT(state->uuid_type);
  Py_VISIT(state->safe_unknown);
  return 0;
}

static int clear(PyObject* module) {
  State* state = state_of(module);
  Py_CLEAR(state->uuid_type);
  Py_CLEAR(state->safe_unknown);
  Py_CLEAR(state->int_name);
  Py_CLEAR(state->is_safe_name);
  return 0;
}

static void release(void* module) { (void)clear((PyObject*)module); }

static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, (void*)init},
    {0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "machineid._machineid", NULL, sizeof(State), methods, slots, traverse, clear, release,
};

PyMODINIT_FUNC PyInit__machineid(void) { return PyModuleDef_Init(&definition); }
