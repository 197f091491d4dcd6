#!/usr/bin/env python3
"""Runs clang-tidy on sources of a compilation database, skipping those already found clean.

A source is clean for a key made of everything that can change clang-tidy's answer: the
clang-tidy version, the .clang-tidy file, the compile command (with the checkout's own path
taken out, so another clone of the same tree hits the same entries) and the preprocessed
text (so a change in any header it includes counts). Only clean results are remembered;
a source with findings is checked again on every run.

Besides the cache folder, a list of keys found clean may come with the tree (--known FILE):
a fresh clone on a machine like the one that wrote it then checks only the sources whose key is
not in it (those that changed, or whose headers, flags or tools did). --record rewrites that
list with the keys of every source of this run once all are clean.

Usage: tidy_cached.py [--known FILE [--record]] <database> <root> <cache-dir> <header-filter> <source>...
Prints the findings, each header finding once, and exits 1 when there are any.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def preprocess_command(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg == "-c":
            continue
        out.append(arg)
    return out + ["-E", "-P", "-o", "-"]


def cache_key(entry, root, common):
    digest = hashlib.sha256(common)
    digest.update(entry["command" if "command" in entry else "file"].replace(root, "<root>").encode())
    try:
        result = subprocess.run(preprocess_command(entry), cwd=entry["directory"], capture_output=True, timeout=300)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if result.returncode != 0:
        return None
    digest.update(result.stdout.replace(root.encode(), b"<root>"))
    return digest.hexdigest()


def check(entry, database, root, cache_dir, header_filter, common, known):
    key = cache_key(entry, root, common)
    marker = os.path.join(cache_dir, key) if key else None
    if key and key in known:
        return "cached", "", key
    if marker and os.path.exists(marker):
        return "cached", "", key
    result = subprocess.run(
        ["clang-tidy", "-p", os.path.dirname(database), "--quiet",
         "--extra-arg=-Wno-unknown-warning-option", "--header-filter=" + header_filter, entry["file"]],
        capture_output=True, text=True)
    if result.returncode == 0:
        if marker:
            os.makedirs(cache_dir, exist_ok=True)
            open(marker, "w").close()
        return "clean", "", key
    # Findings go to standard output; a source clang-tidy cannot read says so on standard error.
    return "findings", result.stdout or result.stderr, None


def main():
    parser = argparse.ArgumentParser(description="clang-tidy on sources, skipping those found clean before")
    parser.add_argument("--known", help="the list of keys found clean that comes with the tree")
    parser.add_argument("--record", action="store_true", help="rewrite --known once every source is clean")
    parser.add_argument("database")
    parser.add_argument("root")
    parser.add_argument("cache_dir")
    parser.add_argument("header_filter")
    parser.add_argument("sources", nargs="*")
    options = parser.parse_args()
    database, root, cache_dir, header_filter = options.database, options.root, options.cache_dir, options.header_filter
    wanted = set(options.sources)
    known_file, record = options.known, options.record
    known = set()
    if known_file and os.path.exists(known_file):
        known = {line.strip() for line in open(known_file) if line.strip() and not line.startswith("#")}
    root = os.path.realpath(root)
    entries = {}
    for entry in json.load(open(database)):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        rel = os.path.relpath(path, root)
        if rel in wanted and rel not in entries:
            entries[rel] = entry
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    # Every configuration file in the tree: a folder's own one changes the checks of its files.
    configs = subprocess.run(["git", "ls-files", "-z", "*.clang-tidy", ".clang-tidy"], cwd=root,
                             capture_output=True, check=True).stdout.split(b"\0")
    common = version + b"\0"
    for config in sorted(c for c in configs if c):
        common += config + b"\0" + open(os.path.join(root, config.decode()), "rb").read() + b"\0"

    counts = {"cached": 0, "clean": 0, "findings": 0}
    reports = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = {pool.submit(check, entry, database, root, cache_dir, header_filter, common, known): rel
                   for rel, entry in sorted(entries.items())}
        clean_keys = set()
        for future in concurrent.futures.as_completed(futures):
            state, text, key = future.result()
            counts[state] += 1
            if text:
                reports.append(text)
            if key and state != "findings":
                clean_keys.add(key)

    # A header's finding is reported once per source that includes it: print each once.
    seen = set()
    for text in reports:
        skip = False
        for line in text.splitlines():
            if re.match(r"^/", line):
                skip = line in seen
                seen.add(line)
            if not skip:
                print(line)
    print("check-tidy: %d sources, %d clean from earlier runs, %d checked clean, %d with findings"
          % (len(entries), counts["cached"], counts["clean"], counts["findings"]))
    if record and known_file and not counts["findings"]:
        with open(known_file, "w") as out:
            out.write("# Keys of the sources clang-tidy found clean (tools/lint/tidy_cached.py);\n"
                      "# written by scripts/check-tidy --record.\n")
            for key in sorted(clean_keys):
                out.write(key + "\n")
        print("check-tidy: recorded %d clean sources in %s" % (len(clean_keys), os.path.relpath(known_file, root)))
    return 1 if counts["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())
