#!/usr/bin/env python3
"""Writes the installer's file lists for an install tree: what to install (one File line per
file, under the right output folder) and what the uninstaller removes (exactly those files,
then their folders, deepest first, each only if empty)."""
import os
import sys


def windows(path):
    return path.replace("/", "\\")


def main(bundle, install_list, uninstall_list):
    files, folders = [], set()
    for root, dirs, names in os.walk(bundle):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(root, name)
            if os.path.islink(full) or not os.path.isfile(full):
                sys.exit(f"{full}: only plain files can be installed")
            relative = os.path.relpath(full, bundle)
            files.append(relative)
            folder = os.path.dirname(relative)
            while folder:
                folders.add(folder)
                folder = os.path.dirname(folder)
    if not files:
        sys.exit(f"{bundle} holds no files")

    with open(install_list, "w", encoding="utf-8") as out:
        current = None
        for relative in files:
            folder = os.path.dirname(relative)
            if folder != current:
                target = "$INSTDIR" + ("\\" + windows(folder) if folder else "")
                out.write(f'SetOutPath "{target}"\n')
                current = folder
            # makensis runs on the build machine: sources are its own paths.
            out.write(f'File "{os.path.join(os.path.abspath(bundle), relative)}"\n')
        out.write('SetOutPath "$INSTDIR"\n')

    with open(uninstall_list, "w", encoding="utf-8") as out:
        for relative in files:
            out.write(f'Delete "$INSTDIR\\{windows(relative)}"\n')
        for folder in sorted(folders, key=lambda f: (-f.count("/"), f)):
            out.write(f'RMDir "$INSTDIR\\{windows(folder)}"\n')


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: file_list.py BUNDLE INSTALL.nsh UNINSTALL.nsh")
    main(*sys.argv[1:])
