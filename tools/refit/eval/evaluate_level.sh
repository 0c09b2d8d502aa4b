#!/usr/bin/env bash
# The level of n(x) without a measured neff, on synthetic camera frames with a
# known truth: every frame drawn by wgindex-synth --image and analysed by
# wgindex-analyse without --neff. Prints a line per frame and the figures:
#
#   - frames that ended with status 0 and left a profile.csv;
#   - frames whose level was published, and of those how many hold the true
#     neff - nSub within 2 and 3 of the level's 1-sigma, and the largest miss
#     in units of it;
#   - frames whose level is undetermined, and of those how many say so in
#     refit.json and name --neff in refit.txt.
#
#   tools/refit/eval/evaluate_level.sh [BUILD_DIR] [COPIES]   (defaults: build, 20)
#
# JOBS (default 8) bounds the frames analysed at once; KEEP=1 keeps the
# scratch directory (printed) for a look at the frames.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
copies=${2:-20}
jobs=${JOBS:-8}
for program in wgindex-synth wgindex-analyse; do
  [ -x "$build/$program" ] || { echo "evaluate_level.sh: no $build/$program; build first" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-level-XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "frames in $scratch"; else trap 'rm -rf "$scratch"' EXIT; fi
export build scratch copies

# name, then wgindex-synth's guide: surface (0 or 1), lambda, nSub, dn, w,
# centre, pixel pitch, pixels across. A surface guide has 30 pixels of air
# above it in the frame.
guides() {
  cat <<'GUIDES'
glass-surface-1550   1 1.55  1.5  0.01  4 0  0.2  300
glass-surface-1310   1 1.31  1.45 0.006 3 0  0.15 300
crystal-surface-633  1 0.633 2.2  0.02  2 0  0.05 400
glass-buried-1310    0 1.31  1.45 0.008 4 20 0.1  400
glass-buried-1550    0 1.55  1.46 0.005 3 25 0.2  250
crystal-buried-633   0 0.633 2.2  0.01  5 30 0.2  300
GUIDES
}

# One frame: NAME SURFACE LAMBDA NSUB DN W C DX NPTS NOISE SEED.
frame() {
  local name=$1 surface=$2 lambda=$3 nsub=$4 dn=$5 w=$6 c=$7 dx=$8 npts=$9 noise=${10} seed=${11}
  local dir="$scratch/$name-$noise-$seed" synth=() prepare=()
  mkdir -p "$dir"
  if [ "$surface" = 1 ]; then
    local air
    air=$(awk -v dx="$dx" 'BEGIN { print 30 * dx }')
    synth=(--surface --first-x "-$air")
    prepare=(--surface "$air" --surface-guide)
  fi
  "$build/wgindex-synth" "$dir/frame" --image frame.tif --lambda "$lambda" --nsub "$nsub" --dn "$dn" --width "$w" \
    --centre "$c" --dx "$dx" --npts "$npts" --lines 128 --noise "$noise" --seed "$seed" "${synth[@]}" > /dev/null
  local status=0
  (cd "$dir" && "$build/wgindex-analyse" frame/frame.tif run --lambda "$lambda" --nsub "$nsub" --pixel "$dx" \
     "${prepare[@]}" --copies "$copies" > analyse.log 2>&1) || status=$?
  local truth level sigma determined names profile=0
  truth=$(awk -v n="$nsub" '$1 == "neff" { printf "%.10g", $2 - n }' "$dir/frame/truth.txt")
  [ -f "$dir/run/profile.csv" ] && profile=1
  # The members of refit.json's "level" object, one a line.
  member() { awk -v key="\"$1\":" '/"level": \{/ { inside = 1 } inside && $1 == key { sub(/,$/, "", $2); print $2; exit }' \
               "$dir/run/refit.json" 2> /dev/null; }
  determined=$(member determined)
  level=$(member neff_minus_nsub)
  sigma=$(member sigma)
  names=0
  grep -q -- "--neff N" "$dir/run/refit.txt" 2> /dev/null && names=1
  echo "$name noise $noise seed $seed status $status profile $profile determined ${determined:-none}" \
       "truth $truth level ${level:-null} sigma ${sigma:-null} names_neff $names"
}
export -f frame

{
  while read -r name surface lambda nsub dn w c dx npts; do
    for noise in 0.005 0.01 0.02; do
      for seed in 1 2 3 4 5; do
        echo "$name $surface $lambda $nsub $dn $w $c $dx $npts $noise $seed"
      done
    done
  done < <(guides)
} | xargs -P "$jobs" -L 1 bash -c 'frame "$@"' _ | sort > "$scratch/frames.txt"

awk '{ printf "  %-22s noise %-5s seed %s: status %s, ", $1, $3, $5, $7
       if ($11 == "true") printf "level %.5g +- %.2g, truth %.5g: %+.2f sigma\n", $15, $17, $13, ($15 - $13) / $17
       else printf "level undetermined (truth %.5g)%s\n", $13, $19 == 1 ? ", names --neff" : ", DOES NOT NAME --neff" }' \
  "$scratch/frames.txt"
awk '{ frames++; ok += ($7 == 0 && $9 == 1)
       if ($11 == "true") { published++; z = ($15 - $13) / $17; if (z < 0) z = -z
                            within2 += z <= 2; within3 += z <= 3; if (z > worst) worst = z }
       else { undetermined++; said += ($11 == "false" && $19 == 1) } }
     END { printf "frames: %d; status 0 with a profile.csv: %d\n", frames, ok
           printf "level published: %d; within 2 sigma: %d (%.0f %%), within 3 sigma: %d; largest miss %.2f sigma\n",
                  published, within2, published ? 100 * within2 / published : 0, within3, worst
           printf "level undetermined: %d; marked so in refit.json and naming --neff in refit.txt: %d\n",
                  undetermined, said }' "$scratch/frames.txt"
