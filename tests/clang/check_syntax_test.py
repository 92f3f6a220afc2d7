#!/usr/bin/env python3
"""The clang syntax check fails on a source clang refuses, and names that source alone.

A scratch tree laid out as the project's (sources under kumo/) holds two sources: one with an
unused variable, which compiles as its build compiles it (no warnings asked for) but which
clang refuses under the check's -Wall -Wextra -Werror, and one clang accepts. A scratch build
directory names both in its compile_commands.json, as CMake writes it. The check must end
non-zero, name the refused source, and name the accepted one nowhere while counting it as read.

    check_syntax_test.py CHECK_SYNTAX_PY
"""

import json
import os
import subprocess
import sys
import tempfile

REFUSED = "kumo/refused.cpp"
ACCEPTED = "kumo/accepted.cpp"
SOURCES = {
    REFUSED: "int answer() {\n    int unused = 1;\n    return 42;\n}\n",
    ACCEPTED: "int answer() {\n    return 42;\n}\n",
}


def main():
    check = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="kumo-clang-check-") as scratch:
        source_dir = os.path.join(scratch, "source")
        build_dir = os.path.join(scratch, "build")
        os.makedirs(build_dir)
        entries = []
        for name, text in SOURCES.items():
            path = os.path.join(source_dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            entries.append({"directory": build_dir, "file": path,
                            "command": f"/usr/bin/c++ -std=c++20 -o {name}.o -c {path}"})
        with open(os.path.join(build_dir, "compile_commands.json"), "w") as f:
            json.dump(entries, f)

        result = subprocess.run([sys.executable, check, build_dir, source_dir, "-j", "2"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = result.stdout

    checks = [
        (result.returncode != 0, "the check fails"),
        (f"FAILED {REFUSED}" in output, f"it names {REFUSED} as refused"),
        ("unused variable" in output, "it shows clang's reason"),
        (os.path.basename(ACCEPTED) not in output, f"it does not name {ACCEPTED}, which clang accepts"),
        ("1 of 2 sources pass" in output, "it read both sources, one of them passing"),
    ]
    print(output.rstrip())
    for ok, what in checks:
        print(f"{'ok' if ok else 'FAILED'}: {what}")
    return 0 if all(ok for ok, _ in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
