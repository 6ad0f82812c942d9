# SPDX-License-Identifier: MIT
"""Writes the package's metadata, as pip and importlib.metadata read it, from pyproject.toml: the
folder machineid-VERSION.dist-info with its METADATA, for the install of the build (make install,
the distributions' packages), which pip does not make.

Usage: python3 dist_info.py PYPROJECT VERSION FOLDER   (FOLDER: where the .dist-info folder goes)
"""
import pathlib
import sys
import tomllib

pyproject, version, folder = sys.argv[1:]
project = tomllib.loads(pathlib.Path(pyproject).read_text())["project"]
lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
         f"Summary: {project['description']}", f"License: {project['license']['text']}",
         f"Requires-Python: {project['requires-python']}"]
lines += [f"Classifier: {classifier}" for classifier in project["classifiers"]]
info = pathlib.Path(folder) / f"{project['name']}-{version}.dist-info"
info.mkdir(parents=True, exist_ok=True)
(info / "METADATA").write_text("\n".join(lines) + "\n")
