#!/usr/bin/env bash
# The calibration's copies on four cores against one: times wgindex-analyse
# on the shipped camera example, as its make.sh runs it but with R copies
# (default 40, the analysis's own default), once on one core (taskset -c 0)
# and once on four (taskset -c 0-3), RUNS times each, in scratch copies of
# the shipped frame.tif. The calibration takes as many jobs as the cores it
# may run on. Prints each wall time, the medians and their ratio, and checks
# that the two analyses wrote the same files byte for byte (refit.json and
# profile.csv among them); ends with status 1 when they differ.
#
#   bench/calibration_cores.sh [BUILD_DIR] [RUNS] [R]   (defaults: build beside bench/, 3, 40)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
copies=${3:-40}
example="$here/../examples/camera-buried-crystal"
[ -x "$build/wgindex-analyse" ] || { echo "calibration_cores.sh: no $build/wgindex-analyse; build first" >&2; exit 2; }
command -v taskset > /dev/null || { echo "calibration_cores.sh: needs taskset (util-linux)" >&2; exit 2; }
[ "$(nproc)" -ge 4 ] || { echo "calibration_cores.sh: needs four cores, has $(nproc)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-cores-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# make.sh's analysis with its --copies replaced by R: the example's options
# stay in make.sh alone.
cat > "$scratch/analyse" << WRAPPER
#!/bin/sh
for a; do shift; if [ "\$previous" = --copies ]; then a=$copies; fi; set -- "\$@" "\$a"; previous=\$a; done
exec "$build/wgindex-analyse" "\$@"
WRAPPER
chmod +x "$scratch/analyse"

# One analysis on the given cores into $scratch/CORES/run; prints its wall time.
analysis() {
  local cores=$1 dir="$scratch/$1"
  rm -rf "$dir" && mkdir "$dir"
  cp "$example/frame.tif" "$example/truth.txt" "$dir"/
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && WGINDEX_SYNTH=true WGINDEX_ANALYSE="$scratch/analyse" \
    taskset -c "$cores" sh "$example/make.sh" > analyse.log 2>&1) ||
    { echo "calibration_cores.sh: the analysis on cores $cores failed; see $dir/analyse.log" >&2; trap - EXIT; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

one=() four=()
for ((k = 1; k <= runs; ++k)); do
  one+=("$(analysis 0)")
  four+=("$(analysis 0-3)")
  printf 'run %d: %s s on one core, %s s on four\n' "$k" "${one[-1]}" "${four[-1]}"
  for file in $(cd "$scratch/0/run" && ls); do
    cmp -s "$scratch/0/run/$file" "$scratch/0-3/run/$file" ||
      { echo "calibration_cores.sh: run/$file differs between one core and four; see $scratch" >&2; trap - EXIT; exit 1; }
  done
done
m1=$(median "${one[@]}")
m4=$(median "${four[@]}")
printf 'wgindex-analyse on examples/camera-buried-crystal, R = %d, median of %d runs: %.2f s on one core, %.2f s on four;\n' \
  "$copies" "$runs" "$m1" "$m4"
awk -v a="$m1" -v b="$m4" 'BEGIN { printf "ratio four cores / one core: %.3f; every file of run/ the same byte for byte\n", b / a }'
