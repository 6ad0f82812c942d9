# SPDX-License-Identifier: MIT
"""The extension of the module, for pip install ./python: built with the limited API of Python
3.11 against the installed machineid library, whose flags and version pkg-config gives."""
import subprocess
import sys

from setuptools import Extension, setup


def pkg_config(*options):
    try:
        return subprocess.run(["pkg-config", *options, "machineid"], check=True, capture_output=True,
                              text=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        sys.exit("machineid: pip install ./python needs the machineid library installed (make install, or apt-get "
                 "install libmachineid-dev) and pkg-config, which finds it (PKG_CONFIG_PATH for a prefix of its own)")


setup(
    version=pkg_config("--modversion")[0],
    ext_modules=[Extension("machineid._machineid", ["machineid/_machineid.c"], py_limited_api=True,
                           extra_compile_args=pkg_config("--cflags"), extra_link_args=pkg_config("--libs"))],
    options={"bdist_wheel": {"py_limited_api": "cp311"}},
)
