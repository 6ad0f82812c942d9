/* SPDX-License-Identifier: MIT */
/* The module's calls, over the C interface of libmachineid.so.1: identifiers as uuid.UUID, app IDs
 * in each form a program holds one, failures as the OSError of their error number. */
#define Py_LIMITED_API 0x030B0000 /* one build for Python 3.11 and every later one */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <machineid/machineid.h>

#include <errno.h>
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
 * the library's text, which names no file, and the file's name, where the failure concerns one:
 * str() gives "[Errno 2] machineid: open: no such file or directory: '/etc/machine-id'". */
static PyObject* raise_error(int error, const char* text, const char* path) {
  PyObject* exception = path ? PyObject_CallFunction(PyExc_OSError, "iss", error, text, path)
                             : PyObject_CallFunction(PyExc_OSError, "is", error, text);
  if (exception != NULL) {
    PyErr_SetObject((PyObject*)Py_TYPE(exception), exception);
    Py_DECREF(exception);
  }
  return NULL;
}

/* The check of interruptions that every call reads with: a signal that interrupts one of its system
 * calls, or a long read between its reads, takes back the thread state that the call gave up while
 * it let other threads run, runs Python's handlers of the signals that came, and gives the state up
 * again; a handler that raised (KeyboardInterrupt, say) ends the call. Python's own I/O does the
 * same (PEP 475). */
static int interrupted(void* context) {
  PyThreadState** saved = (PyThreadState**)context;
  PyEval_RestoreThread(*saved);
  int raised = PyErr_CheckSignals();
  *saved = PyEval_SaveThread();
  return raised < 0;
}

/* After a call: the error its check of interruptions raised, the OSError of its failure, or NULL
 * where it succeeded. */
static PyObject* failed(int error, const struct machineid_call* call) {
  if (error == EINTR && PyErr_Occurred()) return NULL;
  return raise_error(error, call->failure, call->path);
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

/* Each call lets other threads run while the library reads. */
static PyObject* identifier(PyObject* module, int (*fill)(struct machineid_call*, unsigned char[16])) {
  unsigned char id[16];
  struct machineid_call call = {interrupted, NULL, NULL, {0}};
  PyThreadState* saved = PyEval_SaveThread();
  call.context = &saved;
  int error = fill(&call, id);
  PyEval_RestoreThread(saved);
  return error == 0 ? uuid_of(state_of(module), id) : failed(error, &call);
}

static PyObject* identifier_for(PyObject* module, PyObject* given,
                                int (*fill)(struct machineid_call*, const unsigned char[16], unsigned char[16])) {
  unsigned char app_id[16];
  unsigned char id[16];
  if (app_id_of(state_of(module), given, app_id) != 0) return NULL;
  struct machineid_call call = {interrupted, NULL, NULL, {0}};
  PyThreadState* saved = PyEval_SaveThread();
  call.context = &saved;
  int error = fill(&call, app_id, id);
  PyEval_RestoreThread(saved);
  return error == 0 ? uuid_of(state_of(module), id) : failed(error, &call);
}

static PyObject* machine_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_call_id128);
}

static PyObject* boot_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_call_boot_id128);
}

static PyObject* random_id(PyObject* module, PyObject* unused) {
  (void)unused;
  return identifier(module, machineid_call_random_id128);
}

static PyObject* app_specific(PyObject* module, PyObject* app_id) {
  return identifier_for(module, app_id, machineid_call_app_specific_id128);
}

static PyObject* boot_app_specific(PyObject* module, PyObject* app_id) {
  return identifier_for(module, app_id, machineid_call_boot_app_specific_id128);
}

static PyObject* get(PyObject* module, PyObject* unused) {
  (void)module;
  (void)unused;
  struct machineid_lookup lookup = {NULL, 0, NULL, 0};
  struct machineid_call call = {interrupted, NULL, NULL, {0}};
  PyThreadState* saved = PyEval_SaveThread();
  call.context = &saved;
  int error = machineid_call_get(&call, &lookup);
  PyEval_RestoreThread(saved);
  PyObject* result = NULL;
  if (error == 0) {
    result = PyBytes_FromStringAndSize(lookup.id, (Py_ssize_t)lookup.length);
  } else if (machineid_out_of_memory(&lookup)) {
    /* The library's own want of memory is no failure of the file. */
    result = PyErr_NoMemory();
  } else {
    result = failed(error, &call);
  }
  machineid_release(&lookup);
  return result;
}

/* The calls, and the texts that pydoc shows, each beginning with the signature that
 * inspect.signature() reads; machineid/__init__.py is the module's page, and __all__ comes from here. */
static PyMethodDef methods[] = {
    {"machine_id", machine_id, METH_NOARGS,
     "machine_id($module, /)\n--\n\nThis machine's identifier, checked as systemd checks it, as a uuid.UUID."},
    {"app_specific", app_specific, METH_O,
     "app_specific($module, app_id, /)\n--\n\nThis machine's identifier for the application app_id, as a uuid.UUID."},
    {"boot_id", boot_id, METH_NOARGS, "boot_id($module, /)\n--\n\nThe identifier of this boot, as a uuid.UUID."},
    {"boot_app_specific", boot_app_specific, METH_O,
     "boot_app_specific($module, app_id, /)\n--\n\nThis boot's identifier for the application app_id, as a uuid.UUID."},
    {"random_id", random_id, METH_NOARGS,
     "random_id($module, /)\n--\n\nA new random identifier, a version-4 UUID, from the kernel's random source."},
    {"get", get, METH_NOARGS,
     "get($module, /)\n--\n\nThe identifier as the telemetry command reads it, as bytes: the trimmed contents\n"
     "of /var/lib/dbus/machine-id, or else of /etc/machine-id, never checked."},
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
  /* What the module gives: its calls and those two. */
  PyObject* all = Py_BuildValue("[ss]", "__version__", "library_version");
  for (const PyMethodDef* method = methods; all != NULL && method->ml_name != NULL; method++) {
    PyObject* name = PyUnicode_FromString(method->ml_name);
    if (name == NULL || PyList_Append(all, name) != 0) Py_CLEAR(all);
    Py_XDECREF(name);
  }
  if (all == NULL || PyList_Sort(all) != 0 || PyModule_AddObject(module, "__all__", all) != 0) {
    Py_XDECREF(all);
    return -1;
  }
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

/* Its state is the module's own, so it may be loaded in an isolated subinterpreter, with a GIL of its
 * own, where the interpreter has them (3.12 and later): it says so with a slot that 3.11 does not
 * know, and would refuse, and that its limited API does not name. */
#ifndef Py_mod_multiple_interpreters
#define Py_mod_multiple_interpreters 3
#define Py_MOD_PER_INTERPRETER_GIL_SUPPORTED ((void*)2)
#endif
static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, (void*)init},
    {0, NULL},
};
static PyModuleDef_Slot isolated_slots[] = {
    {Py_mod_exec, (void*)init},
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
    {0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "machineid._machineid", NULL, sizeof(State), methods, slots, traverse, clear, release,
};
static struct PyModuleDef isolated_definition = {
    PyModuleDef_HEAD_INIT,
    "machineid._machineid",
    NULL,
    sizeof(State),
    methods,
    isolated_slots,
    traverse,
    clear,
    release,
};

PyMODINIT_FUNC PyInit__machineid(void) {
  return PyModuleDef_Init(Py_Version >= 0x030C0000 ? &isolated_definition : &definition);
}
