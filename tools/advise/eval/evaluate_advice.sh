#!/usr/bin/env bash
# Prints the figures README quotes for wgindex-advise and for the claims beside
# it, each with the condition it was measured under:
#
#   advice       the advised s against a sweep, over the region (true field at
#                least 10 % of its peak) and the core (50 %), on the held-out
#                set of synthetic guides (advice_evaluation --set held-out)
#   increment    the reconstructed curve and a free-baseline refit with the
#                sample spacing itself as increment and with a fifth of it
#   mode-solver  wgindex-synth's effective indices at the step its runs use
#   refit        wgindex-refit --neff: the amplitude against rho * dn, per
#                noise level, with the advisor's answers
#
#   tools/advise/eval/evaluate_advice.sh [BUILD_DIR] [SECTION...]   (default: build, all sections)
#
# JOBS (default 8) bounds the programs run at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
shift || true
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=(advice increment mode-solver refit)
jobs=${JOBS:-8}
for program in wgindex wgindex-synth wgindex-advise wgindex-refit tools/advise/eval/advice_evaluation \
               tools/advise/eval/mode_solver_check; do
  [ -x "$build/$program" ] || { echo "evaluate_advice.sh: no $build/$program; build first" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-evaluate-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export build scratch

value() { awk -v key="$1" '$1 == key { print $2; exit }' "$2"; }
export -f value

# The buried crystal guide of examples/buried-crystal, clean, in a 40 um frame.
GUIDE=(--lambda 0.633 --nsub 2.2 --dn 0.01 --width 5)

advice() {
  echo "== advice: the held-out set of tools/advise/eval/evaluation_cases.hpp; the sweep runs over s in steps of 9 %"
  "$build/tools/advise/eval/advice_evaluation" "$build" --set held-out --jobs "$jobs" 2>/dev/null
}

# The largest and RMS |reconstructed - ideal| / dn over the points the program
# reconstructs (nn1 + 1 to nn2 - 2 of the generator's range).
curve_error() {
  awk 'FNR == NR { if ($1 == "nn1") nn1 = $2; if ($1 == "nn2") nn2 = $2; if ($1 == "dn") dn = $2;
                   if ($1 ~ /^[0-9]+$/ && NF == 5) ideal[$1] = $5; next }
       { k = nn1 + FNR - 1; if (k <= nn1 || k >= nn2 - 1) next
         e = (substr($0, 17, 16) / 1000 - ideal[k]) / dn; if (e < 0) e = -e
         if (e > m) m = e; s += e * e; n++ }
       END { printf "%3d points, curve within %.2f %% of dn (RMS %.2f %%)", n, 100 * m, 100 * sqrt(s / n) }' "$@"
}

increment() {
  echo "== increment: the clean 5 um buried crystal guide (examples/buried-crystal), 40 um frame, s = 0,"
  echo "   the generator's range; free-baseline refit (wgindex-refit) against the Gaussian that fits the ideal curve"
  for dx in 0.2 0.5; do
    for share in 1 5; do
      local inc dir
      inc=$(awk -v dx="$dx" -v k="$share" 'BEGIN { printf "%g", dx / k }')
      dir="$scratch/increment-$dx-$share"
      "$build/wgindex-synth" "$dir" "${GUIDE[@]}" --centre 20 --dx "$dx" --npts "$(awk -v dx="$dx" 'BEGIN { print int(40 / dx) }')" \
        --increment "$inc" > /dev/null
      (cd "$dir" && "$build/wgindex" < answers.txt > console.txt && "$build/wgindex-refit" --log console.txt > /dev/null)
      local amplitude ideal
      amplitude=$(sed -n 's/.*"amplitude": {"value": \([^,]*\),.*/\1/p' "$dir/refit.json")
      ideal=$(value ideal_fit_amplitude "$dir/truth.txt")
      printf "  spacing %s um, increment %-5s: %s; refit amplitude %.6f, %+.1f %% of the ideal fit's %.6f\n" "$dx" "$inc" \
        "$(curve_error "$dir/truth.txt" "$dir/indy.dat")" "$amplitude" \
        "$(awk -v a="$amplitude" -v i="$ideal" 'BEGIN { print 100 * (a / i - 1) }')" "$ideal"
    done
  done
}

mode_solver() {
  echo "== mode-solver: wgindex-synth's effective indices at the fine step it chooses for its runs"
  "$build/tools/advise/eval/mode_solver_check"
}

# One run of the refit's buried guide (tools/refit/tests: dx 0.5 um, 200
# samples, centre 50 um) with the advisor's s, increment and range, refitted
# with neff given: "noise seed status amplitude rho*dn".
refit_run() {
  local noise=$1 seed=$2 dir="$scratch/refit-$1-$2"
  "$build/wgindex-synth" "$dir" --lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 50 --dx 0.5 --npts 200 \
    --noise "$noise" --seed "$seed" > /dev/null
  cd "$dir"
  "$build/wgindex-advise" > advice.txt
  local s inc nn1 nn2 neff
  s=$(sed -n 's/^s = //p' advice.txt)
  inc=$(sed -n 's/^increment = //p' advice.txt)
  read -r nn1 nn2 <<< "$(sed -n 's/^range = //p' advice.txt)"
  printf '1\n%s\n%s\n%s\n%s\n0\n' "$s" "$inc" "$nn1" "$nn2" > answers.txt
  "$build/wgindex" < answers.txt > console.txt
  neff=$(awk '$1 == "neff" { printf "%.12f", $2 }' truth.txt)
  local status=0
  "$build/wgindex-refit" --log console.txt --neff "$neff" > /dev/null 2>&1 || status=$?
  local amplitude=nan
  [ "$status" -ne 0 ] || amplitude=$(sed -n 's/.*"amplitude": {"value": \([^,]*\),.*/\1/p' refit.json)
  echo "$noise $seed $status $amplitude $(awk '$1 == "rho" { print $2 * 0.01 }' truth.txt)"
  rm -rf "$dir"
}
export -f refit_run

refit() {
  local runs=50
  echo "== refit: wgindex-refit --neff on the buried guide of the refit's tests (nSub 2.2, dn 0.01, w 5 um,"
  echo "   0.633 um, 200 intensity samples 0.5 um apart), the advisor's s, increment and range; $runs seeds per level"
  for noise in 0.005 0.01 0.02; do
    for seed in $(seq 1 "$runs"); do echo "$noise $seed"; done
  done | xargs -P "$jobs" -n 2 bash -c 'refit_run "$0" "$1"' | sort -k1,1g -k2,2n |
    awk '{ key = $1; n[key]++; if ($3 != 0) next; d = $4 / $5 - 1; ok[key]++; mean[key] += d
           if (d < 0) d = -d; size[key] += d; if (d > worst[key]) worst[key] = d }
         END { for (k in n) printf "  %.1f %% noise: %d of %d refits; A / (rho dn) - 1: mean %+.2f %%, mean size %.2f %%, largest %.2f %%\n",
                              100 * k, ok[k], n[k], 100 * mean[k] / ok[k], 100 * size[k] / ok[k], 100 * worst[k] }' | sort -g -k1
}

for section in "${sections[@]}"; do
  case "$section" in
    advice) advice ;;
    increment) increment ;;
    mode-solver) mode_solver ;;
    refit) refit ;;
    *) echo "evaluate_advice.sh: unknown section '$section' (advice, increment, mode-solver, refit)" >&2; exit 2 ;;
  esac
done
