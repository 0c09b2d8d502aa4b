#!/usr/bin/env bash
# How often the band of profile.csv holds the true n(x), with the noise of
# the camera moving from the dark into the light: wgindex-analyse with
# --neff on frames of one guide, the shipped example's (buried crystal,
# examples/camera-buried-crystal/make.sh: lambda 0.633 um, nSub 2.2, dn 0.01,
# w 5 um, 400 pixels of 0.08625 um, 128 lines, a stripe dimming by a fifth),
# at 1 % of the peak's noise in three kinds:
#
#   read   read noise alone: 1 % at every pixel (--noise 0.01)
#   mixed  read and shot noise of equal variance at the peak (--noise 0.00707
#          --shot 0.00707)
#   shot   shot-limited: 0.25 % read noise, the rest shot noise at the peak
#          (--noise 0.0025 --shot 0.00968)
#
# SEEDS frames each (default 6, seeds 1 to SEEDS), R copies (default 40).
# Prints, per kind, the trusted points of the frames pooled and the share of
# them whose true n lies within 1 and 2 n_sigma, and where the copies' noise
# came from (refit.json's calibrated.noise_model.source; "not said" by a
# wgindex-refit from before it said). Needs a
# wgindex-synth with --shot.
#
#   tools/refit/eval/noise_coverage.sh [BUILD_DIR]   (SEEDS=6 R=40 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
seeds=${SEEDS:-6}
copies=${R:-40}
for program in wgindex-synth wgindex-analyse; do
  [ -x "$build/$program" ] || { echo "noise_coverage.sh: no $build/$program; build first" >&2; exit 2; }
done
"$build/wgindex-synth" --help | grep -q -- --shot ||
  { echo "noise_coverage.sh: this wgindex-synth draws no shot noise (--shot)" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-noise-coverage-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

GUIDE=(--lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 17 --dx 0.08625 --npts 400 --lines 128 --envelope 0.2)
PREPARE=(--lambda 0.633 --nsub 2.2 --pixel 3.45 --magnification 40)
declare -A NOISE=([read]="--noise 0.01" [mixed]="--noise 0.00707 --shot 0.00707" [shot]="--noise 0.0025 --shot 0.00968")

value() { awk -v key="$1" '$1 == key { print $2; exit }' "$2"; }

# The trusted rows of profile.csv against the truth: "points within1 within2".
coverage() {
  local truth=$1 profile=$2
  awk -F, -v nsub="$(value n_sub "$truth")" -v dn="$(value dn "$truth")" -v w="$(value width_um "$truth")" \
    -v c="$(value centre_um "$truth")" '
    NR > 1 && $5 == 1 {
      z = ($1 - c) / w
      miss = $3 - (nsub + dn * exp(-z * z)); if (miss < 0) miss = -miss
      ++points; within1 += miss <= $4; within2 += miss <= 2 * $4
    }
    END { print points + 0, within1 + 0, within2 + 0 }' "$profile"
}

printf '%-6s %6s %8s %10s %10s   %s\n' kind frames points within1 within2 "copies' noise from"
for kind in read mixed shot; do
  points=0 within1=0 within2=0
  declare -A sources=()
  for ((seed = 1; seed <= seeds; ++seed)); do
    dir="$scratch/$kind-$seed"
    mkdir "$dir"
    # shellcheck disable=SC2086
    "$build/wgindex-synth" "$dir" --image frame.tif "${GUIDE[@]}" ${NOISE[$kind]} --seed "$seed" > /dev/null
    "$build/wgindex-analyse" "$dir/frame.tif" "$dir/run" "${PREPARE[@]}" --neff "$(value neff "$dir/truth.txt")" \
      --copies "$copies" > "$dir/analyse.log" 2>&1 ||
      { echo "noise_coverage.sh: the analysis of $kind, seed $seed failed; see $dir/analyse.log" >&2; trap - EXIT; exit 1; }
    read -r p w1 w2 < <(coverage "$dir/truth.txt" "$dir/run/profile.csv")
    points=$((points + p)) within1=$((within1 + w1)) within2=$((within2 + w2))
    source=$(sed -n 's/.*"noise_model": {"source": "\([^"]*\)".*/\1/p' "$dir/run/refit.json")
    sources[${source:-not said}]=1
    rm -rf "$dir"
  done
  from=$(printf '%s; ' "${!sources[@]}")
  unset sources
  awk -v k="$kind" -v f="$seeds" -v p="$points" -v a="$within1" -v b="$within2" -v s="${from%; }" \
    'BEGIN { printf "%-6s %6d %8d %9.1f%% %9.1f%%   %s\n", k, f, p, 100 * a / p, 100 * b / p, s }'
done
echo "(R = $copies copies, --neff the truth's; tools/refit/eval/noise_coverage.sh)"
