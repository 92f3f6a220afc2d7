#!/usr/bin/env bash
# The host layer is the engine's only door to the desktop: nothing outside it includes SDL,
# EGL, GLX (GL/), X11 or fontconfig, and it includes nothing of the engine outside itself.
set -u
root=${1:?source root}
cd "$root" || exit 2
status=0

desktop=$(grep -rnE '#include *[<"](SDL2?/|SDL\.h|EGL/|GL/|X11/|fontconfig/)' kumo Classes ios-app \
            --include=*.h --include=*.cpp 2>/dev/null | grep -v '^kumo/platform/host/')
if [ -n "$desktop" ]; then
  echo "desktop headers outside kumo/platform/host:"; echo "$desktop"; status=1
fi

engine=$(grep -rnE '#include *"kumo/' kumo/platform/host --include=*.h --include=*.cpp |
           grep -vE '#include *"kumo/platform/host/')
if [ -n "$engine" ]; then
  echo "the host layer includes the engine:"; echo "$engine"; status=1
fi
exit $status
