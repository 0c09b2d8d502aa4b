#!/usr/bin/env bash
# Rewrites every shipped example in place: its inputs from its make.sh, then
# the files that wgindex writes from them (console.txt, dfiel.dat, splin.dat,
# indy.dat). For when the tools or the program change what they write on
# purpose; the example test compares the shipped files with a fresh run.
#
#   examples/regenerate.sh [BUILD_DIR]     (default: build beside examples/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for program in wgindex wgindex-synth; do
  [ -x "$build/$program" ] || { echo "regenerate.sh: no $build/$program; build first" >&2; exit 2; }
done
for make in "$here"/*/make.sh; do
  dir=$(dirname "$make")
  (cd "$dir" && WGINDEX_SYNTH="$build/wgindex-synth" sh ./make.sh >/dev/null &&
    "$build/wgindex" < answers.txt > console.txt)
  echo "regenerated ${dir#"$here"/}"
done
