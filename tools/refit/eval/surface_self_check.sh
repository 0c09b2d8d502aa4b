#!/bin/bash
# The surface index and the self-check on synthetic camera frames with a known
# truth, each through the whole of wgindex-analyse (with the true neff):
#
#   surface  guides under air of several indices, widths and wavelengths, five
#            seeds each: n(0) against the truth nSub + dn exp(-(c/w)^2), in
#            units of its band; the first trusted point's depth in w;
#   single   the same guides and two buried ones, light of the fundamental
#            alone: the self-check's chi2/N at the guide closest to the line
#            within the calibrated band, and whether it warned;
#   mixed    the guides that guide a second mode, with 10 % of the light's
#            power in it (wgindex-synth --mode-mix 0.1): whether it warned.
#
# Prints one line per frame and the summaries; the figures docs/evaluation.md quotes.
# Needs jq. Runs the frames in parallel (JOBS, default the cores).
#
#   tools/refit/eval/surface_self_check.sh BUILD [SEEDS] [COPIES]
set -euo pipefail
build=$(cd "${1:?usage: surface_self_check.sh BUILD [SEEDS] [COPIES]}" && pwd)
seeds=${2:-5}
copies=${3:-20}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | wgindex-synth's guide and frame | wgindex-prepare's options
guides() {
  cat <<'GUIDES'
glass155|--surface --lambda 1.55 --nsub 1.5 --dn 0.01 --width 4 --centre 0 --dx 0.2 --first-x -6 --npts 300|--lambda 1.55 --nsub 1.5 --pixel 0.2 --surface 6 --surface-guide
glass063|--surface --lambda 0.633 --nsub 1.5 --dn 0.01 --width 4 --centre 0 --dx 0.1 --first-x -3 --npts 300|--lambda 0.633 --nsub 1.5 --pixel 0.1 --surface 3 --surface-guide
crystal131|--surface --lambda 1.31 --nsub 2.2 --dn 0.02 --width 5 --centre 0 --dx 0.2 --first-x -6 --npts 300|--lambda 1.31 --nsub 2.2 --pixel 0.2 --surface 6 --surface-guide
diffused098|--surface --lambda 0.98 --nsub 1.46 --dn 0.015 --width 6 --centre 1 --dx 0.2 --first-x -6 --npts 300|--lambda 0.98 --nsub 1.46 --pixel 0.2 --surface 6 --surface-guide
buried063|--lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 30 --dx 0.2 --npts 300|--lambda 0.633 --nsub 2.2 --pixel 0.2
buried155|--lambda 1.55 --nsub 1.5 --dn 0.01 --width 6 --centre 30 --dx 0.2 --npts 300|--lambda 1.55 --nsub 1.5 --pixel 0.2
GUIDES
}

# One frame: KIND NAME SEED SYNTH PREPARE; prints its line.
frame() {
  local kind=$1 name=$2 seed=$3 synth=$4 prepare=$5
  local dir="$work/$kind-$name-$seed" mix=()
  [ "$kind" = mixed ] && mix=(--mode-mix 0.1)
  # shellcheck disable=SC2086
  if ! "$build/wgindex-synth" "$dir" --image frame.tif $synth --lines 100 --noise 0.02 --seed "$seed" "${mix[@]}" \
      > /dev/null 2>&1; then
    echo "$kind $name $seed no-frame"
    return
  fi
  local neff modes
  neff=$(awk '$1 == "neff" { print $2 }' "$dir/truth.txt")
  modes=$(awk '$1 == "guided_modes" { print $2 }' "$dir/truth.txt")
  if [ "$kind" = mixed ] && [ "$modes" -lt 2 ]; then
    return
  fi
  # shellcheck disable=SC2086
  if ! "$build/wgindex-analyse" "$dir/frame.tif" "$dir/run" $prepare --neff "$neff" --copies "$copies" \
      > "$dir/analysis.txt" 2>&1; then
    echo "$kind $name $seed analysis-failed"
    return
  fi
  local truth
  truth=$(awk '$1 == "n_sub" { s = $2 } $1 == "dn" { d = $2 } $1 == "width_um" { w = $2 } $1 == "centre_um" { c = $2 }
               END { printf "%.12g", s + d * exp(-(c / w) ^ 2) }' "$dir/truth.txt")
  jq -r --arg kind "$kind" --arg name "$name" --arg seed "$seed" --argjson truth "$truth" '
    (.self_check.profiles[0].closest.chi2_per_sample // "null") as $chi2
    | (.self_check.warnings | length) as $warnings
    | if .surface and .surface.n and .surface.n_sigma then
        "\($kind) \($name) \($seed) chi2 \($chi2) warnings \($warnings) n0_miss_sigma \(((.surface.n - $truth) / .surface.n_sigma) | . * 100 | round / 100) depth_w \(.surface.first_trusted_depth_w * 1000 | round / 1000)"
      else
        "\($kind) \($name) \($seed) chi2 \($chi2) warnings \($warnings)"
      end' "$dir/run/refit.json"
}
export -f frame
export build work copies

{
  guides | while IFS='|' read -r name synth prepare; do
    for seed in $(seq 1 "$seeds"); do
      printf 'single\0%s\0%s\0%s\0%s\0' "$name" "$seed" "$synth" "$prepare"
      printf 'mixed\0%s\0%s\0%s\0%s\0' "$name" "$seed" "$synth" "$prepare"
    done
  done
} | xargs -0 -n 5 -P "$jobs" bash -c 'frame "$@"' _ | sort > "$work/lines.txt"

cat "$work/lines.txt"
echo
awk '
  $1 == "single" && $4 == "chi2" {
    n++; chi2 = $5 + 0; if (chi2 >= 0.7 && chi2 <= 1.5) inside++; if ($7 > 0) warned++
    if (chi2 < lo || n == 1) lo = chi2; if (chi2 > hi || n == 1) hi = chi2
  }
  $1 == "single" && $8 == "n0_miss_sigma" {
    s++; m = $9 < 0 ? -$9 : $9; if (m <= 1) one++; if (m <= 2) two++
    if ($11 > deep) deep = $11; if (s == 1 || $11 < shallow) shallow = $11
  }
  $1 == "mixed" && $4 == "chi2" { x++; if ($7 > 0) caught++ }
  $3 ~ /-failed|no-frame/ || $4 ~ /-failed|no-frame/ { failed++ }
  END {
    printf "single-mode frames: %d, chi2/N within 0.7-1.5 in %d (from %.3g to %.3g), warned about %d\n", n, inside, lo, hi, warned
    printf "surface frames: %d, n(0) within 1 sigma in %d, within 2 sigma in %d; first trusted point %.3g to %.3g w deep\n", s, one, two, shallow, deep
    printf "frames with 10 %% of the power in the second mode: %d, warned about %d\n", x, caught
    printf "frames that did not run: %d\n", failed
  }' "$work/lines.txt"
