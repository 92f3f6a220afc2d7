#!/usr/bin/env bash
# The host layer is the engine's only door to the desktop: nothing outside it includes SDL,
# EGL, GLX (GL/), X11 or fontconfig, and it includes nothing of the engine outside itself.
# The game's rules draw, play and call out nothing: they include no scene, widget, studio,
# graphics or audio header, none of the host layer's drawing or sound, and nothing of the
# game's screens, dialogs or services; services include no screen or dialog.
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
rules=$(grep -rnE '#include *"(kumo/(scene|ui|extension|studio|graphics|audio|network)/|kumo/platform/(GL|Image|Texture|Device)|kumo/platform/host/(GLContext|Glx|Surface|Window|WindowSystem|DrawableRegistry|TextRenderer|PngFile|Audio|MusicPlayer|MoviePlayer)|Classes/(screens|dialogs|services)/)' \
          Classes/rules --include=*.h --include=*.cpp 2>/dev/null)
if [ -n "$rules" ]; then
  echo "the game's rules include what draws, plays or calls out:"; echo "$rules"; status=1
fi

services=$(grep -rnE '#include *"Classes/(screens|dialogs)/' Classes/services --include=*.h --include=*.cpp 2>/dev/null)
if [ -n "$services" ]; then
  echo "the game's services include its screens or dialogs:"; echo "$services"; status=1
fi
exit $status
