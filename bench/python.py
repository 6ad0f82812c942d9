# SPDX-License-Identifier: MIT
"""Times the Python module machineid's calls, and python3-systemd's systemd.id128 beside them: one
kind of call per run.

  python.py first CALL          imports the call's module and makes the call once, the first of a
                                fresh interpreter, and prints the wall time of both in nanoseconds
  python.py repeat CALL COUNT   makes COUNT calls of CALL and prints the mean wall time of one

CALL is machine_id or app_specific (the module machineid), get_machine or get_machine_app_specific
(systemd.id128).
"""
import sys
import time

APP_ID_TEXT = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718"


def call_of(name):
    """The call `name`, with the module it comes from imported now."""
    if name in ("machine_id", "app_specific"):
        import machineid as module
    else:
        from systemd import id128 as module
    import uuid
    app_id = uuid.UUID(APP_ID_TEXT)
    call = getattr(module, name)
    return (lambda: call(app_id)) if "app_specific" in name else call


mode, name = sys.argv[1], sys.argv[2]
if mode == "first":
    import uuid  # which both modules import: not counted for either  # noqa: F401
    start = time.perf_counter_ns()
    call_of(name)()
    print(time.perf_counter_ns() - start)
else:
    count = int(sys.argv[3])
    call = call_of(name)
    call()
    start = time.perf_counter_ns()
    for _ in range(count):
        call()
    print((time.perf_counter_ns() - start) // count)
