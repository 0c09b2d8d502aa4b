#!/usr/bin/env bash
# Times wgindex-analyse on the shipped camera example, calibration included,
# as its make.sh runs it, on two cores (taskset -c 0,1), in a scratch copy:
# the shipped frame.tif is analysed (WGINDEX_SYNTH=true keeps it and its
# truth.txt instead of drawing them again), into a fresh run/. Prints the wall
# time of each of RUNS runs and their median.
#
#   bench/analyse_example.sh [BUILD_DIR] [RUNS]   (defaults: build beside bench/, 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
example="$here/../examples/camera-buried-crystal"
[ -x "$build/wgindex-analyse" ] || { echo "analyse_example.sh: no $build/wgindex-analyse; build first" >&2; exit 2; }
command -v taskset > /dev/null || { echo "analyse_example.sh: needs taskset (util-linux)" >&2; exit 2; }

times=()
for ((k = 1; k <= runs; ++k)); do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-analyse-bench-XXXXXX")
  cp "$example/frame.tif" "$example/truth.txt" "$scratch"/
  start=$(date +%s.%N)
  (cd "$scratch" && WGINDEX_SYNTH=true WGINDEX_ANALYSE="$build/wgindex-analyse" \
    taskset -c 0,1 sh "$example/make.sh" > analyse.log 2>&1) ||
    { echo "analyse_example.sh: the analysis failed; see $scratch/analyse.log" >&2; exit 1; }
  end=$(date +%s.%N)
  cmp -s "$scratch/run/profile.csv" "$example/run/profile.csv" ||
    { echo "analyse_example.sh: the analysis differs from the shipped one; see $scratch" >&2; exit 1; }
  rm -rf "$scratch"
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  printf 'run %d: %.2f s\n' "$k" "${times[-1]}"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
printf 'median of %d runs of wgindex-analyse on examples/camera-buried-crystal on two cores: %.2f s\n' "$runs" "$median"
