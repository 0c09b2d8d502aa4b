#!/usr/bin/env bash
# Rewrites every shipped example in place: its inputs from its make.sh, then
# the files that wgindex writes from them (console.txt, dfiel.dat, splin.dat,
# indy.dat); an example made from a camera image (with a run/ directory) is
# made whole by its make.sh, its run/ made afresh. For when the tools or the
# program change what they write on purpose; the example test compares the
# shipped files with a fresh run.
#
#   examples/regenerate.sh [BUILD_DIR]     (default: build beside examples/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for program in wgindex wgindex-synth wgindex-analyse; do
  [ -x "$build/$program" ] || { echo "regenerate.sh: no $build/$program; build first" >&2; exit 2; }
done
for make in "$here"/*/make.sh; do
  dir=$(dirname "$make")
  if [ -d "$dir/run" ]; then
    # wgindex-analyse never writes over a run directory.
    rm -rf "$dir/run"
    (cd "$dir" && WGINDEX_SYNTH="$build/wgindex-synth" WGINDEX_ANALYSE="$build/wgindex-analyse" \
      sh ./make.sh >/dev/null 2>&1)
  else
    (cd "$dir" && WGINDEX_SYNTH="$build/wgindex-synth" sh ./make.sh >/dev/null &&
      "$build/wgindex" < answers.txt > console.txt)
  fi
  echo "regenerated ${dir#"$here"/}"
done
