# SPDX-License-Identifier: MIT
"""A program that uses every name of the module, which mypy --strict type-checks against the stubs
(test_machineid.py)."""
import uuid

import machineid

APP_ID = uuid.UUID("8e5c8f2a7e0d4c42a1c2b3d4e5f60718")
identifiers: list[uuid.UUID] = [
    machineid.machine_id(), machineid.app_specific(APP_ID), machineid.app_specific(APP_ID.bytes),
    machineid.app_specific(APP_ID.hex), machineid.app_specific(bytearray(APP_ID.bytes)),
    machineid.app_specific(memoryview(APP_ID.bytes)), machineid.boot_id(), machineid.boot_app_specific(APP_ID),
    machineid.random_id(),
]
read: bytes = machineid.get()
versions: tuple[str, str] = (machineid.__version__, machineid.library_version)
names: list[str] = machineid.__all__
