#!/usr/bin/env bash
# The host layer is the engine's only door to the desktop: nothing outside it includes SDL,
# EGL, GLX (GL/), X11 or fontconfig, and it includes nothing of the engine outside itself.
# The game's rules draw, play and call out nothing: they include no scene, widget, studio,
# graphics or audio header, none of the host layer's drawing or sound, and nothing of the
# game's screens, dialogs or services; services include no screen or dialog.
# With "naming" as second argument it checks the naming rule instead.
set -u
root=${1:?source root}
cd "$root" || exit 2
status=0

# Naming: no identifier starts with a two-letter lower-case prefix followed by a capital
# ("xxFoo"); the engine's own prefixes are km and ks. English words (isVisible, onEnter,
# toPixels) and the GL and AL functions (glClear, alGetError) are no prefixes, and two
# published names keep theirs. Comments and string and character literals are not read.
if [ "${2:-}" = naming ]; then
  naming=$(cat <<'PERL'
use strict;
use warnings;
my %words = map { $_ => 1 } qw(km ks gl al as at by do go id if in is no of ok on or to up);
my %kept = map { $_ => 1 } qw(unSelectedEvent adDelete);
my $found = 0;
for my $file (@ARGV) {
    open(my $in, '<', $file) or die "$file: $!";
    my $text = do { local $/; <$in> };
    close $in;
    # Blanked, line breaks kept: comments, raw strings, strings, character literals.
    $text =~ s{( //[^\n]* | /\*.*?\*/ | R"([^(\s]*)\(.*?\)\2" | "(?:\\.|[^"\\\n])*" | '(?:\\.|[^'\\\n])*' )}
              {(my $kept = $1) =~ s/[^\n]//g; $kept}gsex;
    my $line = 0;
    for my $row (split /\n/, $text, -1) {
        ++$line;
        while ($row =~ /(?<![A-Za-z0-9_])(([a-z]{2})[A-Z]\w*)/g) {
            next if $words{$2} || $kept{$1};
            print "$file:$line: $1\n";
            $found = 1;
        }
    }
}
exit $found;
PERL
  )
  prefixed=$(find kumo Classes ios-app bench tests -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
               -o -name '*.cpp' -o -name '*.m' -o -name '*.mm' \) -print0 | sort -z | xargs -0 perl -e "$naming")
  read_status=$?
  if [ -n "$prefixed" ]; then
    echo "identifiers with a two-letter prefix that is not the engine's:"; echo "$prefixed"; status=1
  elif [ $read_status -ne 0 ]; then
    echo "the naming check could not read the sources"; status=1
  fi
  exit $status
fi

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
