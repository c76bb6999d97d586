#!/bin/sh
# Compiler launcher of the parse-only checks: runs the compile and, when it only parses
# (-fsyntax-only writes no object), leaves an empty object behind, so that the next build parses
# again only the sources that changed or read a changed header.
out=""
parse=0
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  [ "$a" = "-fsyntax-only" ] && parse=1
  prev=$a
done
"$@" || exit $?
if [ "$parse" = 1 ] && [ -n "$out" ]; then
  : > "$out"
fi
