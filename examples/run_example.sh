#!/usr/bin/env bash
# Runs one shipped example end to end in a scratch copy, so the shipped files
# stay untouched: copies its inputs, pipes its answers.txt into wgindex, keeps
# the console output as console.txt, draws profile.svg when wgindex-plot has
# been built, and prints where the results are. An example made from a camera
# image is made whole by its make.sh in the scratch directory: the image, and
# wgindex-analyse's run/ from it.
#
#   examples/run_example.sh NAME [BUILD_DIR]   (default: build beside examples/)
#
# Exit status: 0 when the run succeeded, 2 for bad usage, otherwise the
# status of the failing program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: examples/run_example.sh NAME [BUILD_DIR]" >&2
  echo "examples:" $(cd "$here" && ls -d */ | tr -d /) >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
case "$1" in -h|--help) usage ;; esac
name=$1
[ -f "$here/$name/answers.txt" ] || [ -d "$here/$name/run" ] || { echo "run_example.sh: no example '$name'" >&2; usage; }
build=${2:-$here/../build}
[ -x "$build/wgindex" ] || { echo "run_example.sh: no $build/wgindex; build first" >&2; exit 2; }
build=$(cd "$build" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-$name-XXXXXX")
if [ -d "$here/$name/run" ]; then
  [ -x "$build/wgindex-analyse" ] || { echo "run_example.sh: no $build/wgindex-analyse; build the tools" >&2; exit 2; }
  status=0
  (cd "$scratch" && WGINDEX_SYNTH="$build/wgindex-synth" WGINDEX_ANALYSE="$build/wgindex-analyse" \
    sh "$here/$name/make.sh") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run_example.sh: make.sh ended with status $status; see $scratch" >&2
    exit "$status"
  fi
  echo "results of $name in $scratch (the analysis in run/):"
  (cd "$scratch" && ls . run)
  exit 0
fi
cp "$here/$name"/{xdat,dfield.dat,answers.txt,truth.txt} "$scratch"/
status=0
(cd "$scratch" && "$build/wgindex" < answers.txt > console.txt) || status=$?
if [ "$status" -ne 0 ]; then
  echo "run_example.sh: wgindex ended with status $status; see $scratch" >&2
  exit "$status"
fi
if [ -x "$build/wgindex-plot" ]; then
  (cd "$scratch" && "$build/wgindex-plot" --log console.txt)
fi
echo "results of $name in $scratch:"
(cd "$scratch" && ls)
