# SPDX-License-Identifier: MIT
"""The identifier of this machine and of this boot, and the app-specific identifiers to send in
their place, from the machineid library (libmachineid.so.1).

    import uuid
    import machineid

    APP_ID = uuid.UUID("8e5c8f2a7e0d4c42a1c2b3d4e5f60718")  # made once, kept in the code
    sent = machineid.app_specific(APP_ID)                     # a uuid.UUID

The machine identifier is confidential: keep it on the machine. What a program sends in its place
is app_specific(APP_ID), the machine's identifier for that application alone, which tells nothing
of the machine identifier or of the identifiers of other applications. An app ID is made once, with
uuid.uuid4() or systemd-id128 new, and kept in the program's code.

machine_id()              this machine's identifier, /etc/machine-id checked as systemd checks
                          it, or D-Bus's copy where there is no /etc/machine-id
app_specific(app_id)      this machine's identifier for the application app_id
boot_id()                 the identifier of this boot, which the kernel makes at each boot
boot_app_specific(app_id) this boot's identifier for the application app_id
random_id()               a new random identifier, a version-4 UUID
get()                     the telemetry command's identifier, as bytes: the trimmed contents of
                          /var/lib/dbus/machine-id, or else of /etc/machine-id, never checked

Identifiers are uuid.UUID. An app_id is a uuid.UUID, its 16 bytes (bytes, bytearray, memoryview),
or its text: 32 hexadecimal digits or a UUID with dashes, in either case. Anything else raises
TypeError, and bytes or text that are no identifier ValueError.

A failure raises the OSError of its error number, with the file it concerns as its filename:
FileNotFoundError where the file is absent, PermissionError where it cannot be read, and OSError
itself for a file that holds no identifier (errno ENOMEDIUM: empty or all zeros; ENOPKG:
"uninitialized"; EUCLEAN or EINVAL: anything else). Its strerror is the library's text of that
very failure, which names no file: str() gives "[Errno 2] machineid: open: no such file or
directory: '/etc/machine-id'". machineid(3) tells each call's rules and errors in full.

    try:
        sent = machineid.app_specific(APP_ID)
    except OSError as error:
        sent = None  # no identifier here: error.errno, error.filename and str(error) say why

A call that waits (a FIFO that nobody writes, a slow mount) or reads a large file is ended by
Ctrl-C, as Python's own I/O is: a signal that comes meanwhile runs its handler, and one that
raises, as SIGINT's does with KeyboardInterrupt, ends the call with that exception.

The checked identifiers are kept for the life of the process once found, as libsystemd keeps them;
a failure is not kept. Every call may be made from several threads at once, and lets other
threads run while it reads a file.

__version__ is the version of the module, and library_version that of the library it loaded.
"""

# The calls, and __all__, from the extension's own table, in the forms that type checkers read.
from ._machineid import *  # noqa: F403
from ._machineid import __all__ as __all__
