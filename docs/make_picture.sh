#!/usr/bin/env bash
# Redraws docs/profile.svg, the picture in the README: the three panels of an
# analysis, drawn by wgindex-plot from the shipped camera example's run
# (examples/camera-buried-crystal/run, made by wgindex-analyse from its
# frame.tif), which it reads and does not change.
#
#   docs/make_picture.sh [BUILD_DIR]   (default: build beside docs/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
[ -x "$build/wgindex-plot" ] || { echo "make_picture.sh: no $build/wgindex-plot; build first" >&2; exit 2; }

run="$here/../examples/camera-buried-crystal/run"
(cd "$run" && "$build/wgindex-plot" --log console.txt --output "$here/profile.svg")
