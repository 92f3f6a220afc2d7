#!/usr/bin/env python3
"""Clang reads every source of the engine, the game and their tests as the build compiles them.

The build compiles with GCC; engine users build with clang too, and so does the fuzzing
build. Each source under kumo/, Classes/, ios-app/, tests/ and bench/ that the build
compiles goes through `clang++ -fsyntax-only`
with the flags the build gives it (from the build's compile_commands.json), under
-Wall -Wextra -Werror, in parallel over the cores this process may run on. A flag clang
refuses (a GCC-only one) is left out, and said so.

Syntax only, no code made; and the standard library headers the sources include, most of
what a source costs to read, are read once for each set of flags into a precompiled header
every source of that set starts from (with GoogleTest's for the tests). The GCC build reads each source without it, so a
missing include still fails there.

    check_syntax.py BUILD_DIR SOURCE_DIR [-j JOBS] [--clang CLANG++]
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

FOLDERS = ("kumo", "Classes", "ios-app", "tests", "bench")
# Sources under these start from a precompiled header that holds GoogleTest's too.
TEST_FOLDERS = ("tests",)
TEST_HEADERS = ("gtest/gtest.h", "gmock/gmock.h")
WARNINGS = ["-Wall", "-Wextra", "-Werror"]
# Options that name outputs or make dependency files: a syntax pass writes neither.
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD"}
# The C++20 standard library's headers: of the headers included in angle brackets, only
# these go into the precompiled header (a platform's own, included on that platform alone,
# stay with the sources that include them).
STANDARD_HEADERS = set("""
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar
    cwchar cwctype deque exception execution filesystem format forward_list fstream
    functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
    limits list locale map memory memory_resource mutex new numbers numeric optional ostream
    queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
    span sstream stack stdexcept stop_token streambuf string string_view syncstream
    system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
    utility valarray variant vector version
""".split())
INCLUDE = re.compile(r"^\s*#\s*include\s*<([a-z_]+)>", re.MULTILINE)


def entry_arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def compile_flags(arguments, source):
    """The compiler's flags without the compiler, the source, outputs and dependency files."""
    flags = []
    rest = iter(arguments[1:])
    for arg in rest:
        if arg in DROPPED_WITH_VALUE:
            next(rest, None)
        elif arg not in DROPPED and arg != source:
            flags.append(arg)
    return flags


def refused_by_clang(clang, flag):
    """Whether clang errs or warns at this flag alone, over an empty source."""
    probe = subprocess.run([clang, "-fsyntax-only", "-Werror", flag, "-x", "c++", os.devnull],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return probe.returncode != 0 or probe.stdout.strip() != ""


def standard_headers(source_dir):
    """The standard headers included anywhere under the folders, in a stable order."""
    found = set()
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in files:
                if name.endswith((".h", ".hpp", ".cpp", ".inl")):
                    with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                        found.update(INCLUDE.findall(f.read()))
    return sorted(found & STANDARD_HEADERS)


def run(command, directory):
    result = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("source_dir")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--clang", default="clang++")
    args = parser.parse_args()

    clang = shutil.which(args.clang)
    if clang is None:
        print(f"clang syntax check: no {args.clang} on PATH (scripts/install-deps installs Debian's clang)")
        return 1
    database = os.path.join(args.build_dir, "compile_commands.json")
    try:
        with open(database) as f:
            entries = json.load(f)
    except OSError as error:
        print(f"clang syntax check: cannot read {database}: {error} (CMAKE_EXPORT_COMPILE_COMMANDS makes it)")
        return 1

    source_dir = os.path.realpath(args.source_dir)
    prefixes = tuple(os.path.join(source_dir, folder) + os.sep for folder in FOLDERS)
    test_prefixes = tuple(os.path.join(source_dir, folder) + os.sep for folder in TEST_FOLDERS)
    # A source compiled by more than one target (a game file the program tests build too) is
    # read once, with the flags of its first target: the engine's and the game's come first.
    sources = {}
    for entry in entries:
        directory = entry.get("directory", args.build_dir)
        path = os.path.realpath(os.path.join(directory, entry["file"]))
        if path.startswith(prefixes) and path not in sources:
            sources[path] = (directory, tuple(compile_flags(entry_arguments(entry), entry["file"])),
                             path.startswith(test_prefixes))
    if not sources:
        print(f"clang syntax check: {database} names no source under {', '.join(FOLDERS)} of {source_dir}")
        return 1

    options = {flag for _, flags, _ in sources.values() for flag in flags
               if flag.startswith(("-f", "-W", "-m", "-O", "-g"))}
    refused = sorted(flag for flag in options if refused_by_clang(clang, flag))
    if refused:
        print("clang syntax check: left out, clang refuses them: " + " ".join(refused))

    def clang_flags(flags):
        return [f for f in flags if f not in refused] + WARNINGS

    started = time.monotonic()
    # Kept in the build tree, so the command a failure prints runs as it stands.
    scratch = os.path.join(os.path.realpath(args.build_dir), "clang-syntax")
    os.makedirs(scratch, exist_ok=True)
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        headers = standard_headers(source_dir)
        prefix_files = {False: os.path.join(scratch, "standard.h"), True: os.path.join(scratch, "standard-tests.h")}
        for tests, prefix in prefix_files.items():
            with open(prefix, "w") as f:
                f.writelines(f"#include <{header}>\n" for header in headers + list(TEST_HEADERS if tests else ()))
        # One precompiled header for each set of flags: clang takes one only with the flags it
        # was made with.
        flag_sets = sorted(set(sources.values()))
        precompiled = {key: os.path.join(scratch, f"standard-{i}.pch") for i, key in enumerate(flag_sets)}

        def make_precompiled(key):
            directory, flags, tests = key
            command = [clang] + clang_flags(flags) + ["-x", "c++-header", prefix_files[tests], "-o", precompiled[key]]
            return key, *run(command, directory), command

        for key, code, output, command in pool.map(make_precompiled, flag_sets):
            if code != 0:
                print(f"clang syntax check: FAILED the standard library headers\n{output.rstrip()}\n"
                      f"  command: {shlex.join(command)}")
                return 1

        def check(path):
            directory, flags, _ = sources[path]
            command = [clang, "-fsyntax-only"] + clang_flags(flags) + ["-include-pch", precompiled[sources[path]], path]
            return path, *run(command, directory), command

        failed = []
        for path, code, output, command in pool.map(check, sorted(sources)):
            name = os.path.relpath(path, source_dir)
            if code != 0:
                failed.append(name)
                print(f"clang syntax check: FAILED {name}\n{output.rstrip()}\n"
                      f"  in {sources[path][0]}: {shlex.join(command)}\n", flush=True)
            elif output.strip():
                print(f"clang syntax check: {name} passed, saying:\n{output.rstrip()}\n", flush=True)

    elapsed = time.monotonic() - started
    print(f"clang syntax check: {len(sources) - len(failed)} of {len(sources)} sources pass "
          f"{os.path.basename(clang)} -fsyntax-only {' '.join(WARNINGS)} ({args.jobs} jobs, {elapsed:.0f} s)")
    if failed:
        print("clang syntax check: clang cannot compile:\n  " + "\n  ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
