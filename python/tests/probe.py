# SPDX-License-Identifier: MIT
"""What the module, the C library called through ctypes, and python3-systemd's systemd.id128 where
it is installed make of the files of the tree that this runs in: one JSON object on stdout.

Usage: probe.py APP_ID LIBRARY   (LIBRARY: the path or the name of libmachineid.so.1)
"""
import ctypes
import json
import sys
import uuid

import machineid

app_id = uuid.UUID(sys.argv[1])
library = ctypes.CDLL(sys.argv[2], use_errno=True)


class Lookup(ctypes.Structure):
    _fields_ = [("id", ctypes.c_void_p), ("length", ctypes.c_size_t), ("failure", ctypes.c_char_p),
                ("error", ctypes.c_int)]


class Call(ctypes.Structure):
    """struct machineid_call of 1.7, with no check of interruptions."""
    _fields_ = [("interrupted", ctypes.c_void_p), ("context", ctypes.c_void_p), ("path", ctypes.c_char_p),
                ("failure", ctypes.c_char * 128)]


def answer(call):
    """The identifier that `call` gives, as text, or its failure."""
    try:
        value = call()
    except OSError as error:
        return {"errno": error.errno, "type": type(error).__name__, "text": error.strerror,
                "filename": error.filename, "str": str(error)}
    return {"value": value.hex if isinstance(value, uuid.UUID) else value.hex()}


def c_identifier(name, *arguments):
    filled = (ctypes.c_ubyte * 16)()
    given = [(ctypes.c_ubyte * 16)(*argument.bytes) for argument in arguments]
    error = getattr(library, name)(*given, filled)
    if error != 0:
        raise OSError(error, None)
    return uuid.UUID(bytes=bytes(filled))


def c_lookup(name, *arguments):
    lookup = Lookup()
    error = getattr(library, name)(*arguments, ctypes.byref(lookup))
    try:
        if error != 0:
            raise OSError(error, lookup.failure.decode())
        return ctypes.string_at(lookup.id, lookup.length)
    finally:
        library.machineid_release(ctypes.byref(lookup))


def c_call(name, *arguments):
    """A call of 1.7: its identifier, or its failure with the file and the text that it gives."""
    call = Call()
    if name == "machineid_call_get":
        lookup = Lookup()
        error = library.machineid_call_get(ctypes.byref(call), ctypes.byref(lookup))
        value = ctypes.string_at(lookup.id, lookup.length) if error == 0 else None
        library.machineid_release(ctypes.byref(lookup))
    else:
        filled = (ctypes.c_ubyte * 16)()
        given = [(ctypes.c_ubyte * 16)(*argument.bytes) for argument in arguments]
        error = getattr(library, name)(ctypes.byref(call), *given, filled)
        value = uuid.UUID(bytes=bytes(filled))
    if error != 0:
        raise OSError(error, call.failure.decode(), call.path.decode() if call.path else None)
    return value


module = {
    "machine": answer(machineid.machine_id),
    "app": answer(lambda: machineid.app_specific(app_id)),
    "get": answer(machineid.get),
    "boot": answer(machineid.boot_id),
    "boot_app": answer(lambda: machineid.boot_app_specific(app_id)),
}
c = {
    "machine": answer(lambda: c_identifier("machineid_id128")),
    "app": answer(lambda: c_identifier("machineid_app_specific_id128", app_id)),
    "app_text": answer(lambda: c_lookup("machineid_app_specific", app_id.hex.encode())),
    "get": answer(lambda: c_lookup("machineid_get")),
    "boot": answer(lambda: c_identifier("machineid_boot_id128")),
    "boot_app": answer(lambda: c_identifier("machineid_boot_app_specific_id128", app_id)),
    "call_machine": answer(lambda: c_call("machineid_call_id128")),
    "call_app": answer(lambda: c_call("machineid_call_app_specific_id128", app_id)),
    "call_get": answer(lambda: c_call("machineid_call_get")),
    "call_boot": answer(lambda: c_call("machineid_call_boot_id128")),
    "call_boot_app": answer(lambda: c_call("machineid_call_boot_app_specific_id128", app_id)),
}
try:
    from systemd import id128
except ImportError:
    peer = None
else:
    peer = {
        "machine": answer(id128.get_machine),
        "app": answer(lambda: id128.get_machine_app_specific(app_id)),
        "boot": answer(id128.get_boot),
    }
json.dump({"module": module, "c": c, "peer": peer}, sys.stdout)
