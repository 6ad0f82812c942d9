# SPDX-License-Identifier: MIT
# The addon, built from source by node-gyp against the machineid library that pkg-config finds
# (libmachineid-dev, or PKG_CONFIG_PATH for a prefix of its own).
{
  "targets": [
    {
      "target_name": "machineid",
      "sources": ["machineid.c"],
      "cflags": ["<!@(pkg-config --cflags machineid)"],
      "libraries": ["<!@(pkg-config --libs machineid)"]
    }
  ]
}
