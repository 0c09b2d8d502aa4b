#!/usr/bin/env bash
# Prints the figures docs/evaluation.md quotes for wgindex-advise and for the
# claims beside it, each with the condition it was measured under:
#
#   advice       the advised s against a sweep, over the region (true field at
#                least 10 % of its peak) and the core (50 %), on the held-out
#                set of synthetic guides (advice_evaluation --set held-out)
#   increment    the reconstructed curve and a free-baseline refit with the
#                sample spacing itself as increment and with a fifth of it
#   mode-solver  wgindex-synth's effective indices at the step its runs use
#   refit        wgindex-refit with a free baseline and with neff given, on
#                the guides of the refit's tests with the advisor's answers:
#                the amplitude against rho * dn per noise level, the width's
#                bias, scatter and coverage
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

# One run of a guide of the refit's tests (tools/refit/tests/synthetic_truth_test.cpp)
# with the advisor's s (and, on the buried guide, its increment and range),
# refitted with a free baseline and with neff given:
#   "case seed free-status free-A free-sigma-A status A w sigma-w rho*dn true-w"
refit_run() {
  local name=$1 noise=$2 seed=$3 dir="$scratch/refit-$1-$3"
  local guide=(--width 5 --centre 50 --dx 0.5 --npts 200) width=5 own_range=1
  case "$name" in
    surface*) guide=(--width 8 --centre 0 --dx 0.25 --npts 400 --surface); width=8; own_range=0 ;;
  esac
  # At 2 % noise the generator finds no range on the surface guide: the tests' one, from 0.1 of the peak.
  [ "$name" != surface-2 ] || guide+=(--range 31,84)
  "$build/wgindex-synth" "$dir" --lambda 0.633 --nsub 2.2 --dn 0.01 "${guide[@]}" --noise "$noise" --seed "$seed" > /dev/null
  cd "$dir"
  "$build/wgindex-advise" > advice.txt
  local answers
  mapfile -t answers < answers.txt
  answers[1]=$(sed -n 's/^s = //p' advice.txt)
  if [ "$own_range" = 1 ] && grep -q '^range = ' advice.txt; then
    answers[2]=$(sed -n 's/^increment = //p' advice.txt)
    read -r answers[3] answers[4] <<< "$(sed -n 's/^range = //p' advice.txt)"
  fi
  printf '%s\n%s\n%s\n%s\n%s\n0\n' "${answers[@]:0:5}" > answers.txt
  "$build/wgindex" < answers.txt > console.txt
  field() { sed -n "s/.*\"$1\": {\"value\": \([^,]*\), \"sigma\": \([^,}]*\).*/\\$2/p" refit.json; }
  local free_status=0 free_a=nan free_sigma=nan status=0 a=nan w=nan sigma_w=nan
  # A refit that finds no Gaussian still ends with status 0 when it writes profile.csv
  # with the level undetermined; refit.json's "refitted" tells.
  refitted() { grep -q '"refitted": true' refit.json; }
  "$build/wgindex-refit" --log console.txt > /dev/null 2>&1 || free_status=$?
  [ "$free_status" -ne 0 ] || refitted || free_status=1
  [ "$free_status" -ne 0 ] || { free_a=$(field amplitude 1); free_sigma=$(field amplitude 2); }
  "$build/wgindex-refit" --log console.txt --neff "$(awk '$1 == "neff" { printf "%.12f", $2 }' truth.txt)" \
    > /dev/null 2>&1 || status=$?
  [ "$status" -ne 0 ] || refitted || status=1
  [ "$status" -ne 0 ] || { a=$(field amplitude 1); w=$(field width 1); sigma_w=$(field width 2); }
  echo "$name $seed $free_status $free_a $free_sigma $status $a $w $sigma_w" \
       "$(awk '$1 == "rho" { print $2 * 0.01 }' truth.txt) $width"
  rm -rf "$dir"
}
export -f refit_run

refit() {
  local runs=50
  echo "== refit: wgindex-refit on the guides of the refit's tests (buried: nSub 2.2, dn 0.01, w 5 um, 0.633 um,"
  echo "   200 intensity samples 0.5 um apart; surface: the same index under air, w 8 um, 400 samples 0.25 um apart),"
  echo "   the advisor's s (on the buried guide also its increment and range), $runs seeds each; free baseline and neff given"
  for c in "buried-0.5 0.005" "buried-1 0.01" "buried-2 0.02" "surface-0.5 0.005" "surface-2 0.02"; do
    for seed in $(seq 1 "$runs"); do echo "$c $seed"; done
  done | xargs -P "$jobs" -n 3 bash -c 'refit_run "$0" "$1" "$2"' |
    awk 'function median(v, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
                                            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
         { c = $1; runs[c]++
           if ($3 == 0) { free[c]++; fa[c] += $4; fa2[c] += $4 * $4; fs[c, free[c]] = $5 / $4 }
           if ($6 != 0) next
           n = ++fixed[c]; d = $7 / $10 - 1; am[c] += d; if (d < 0) d = -d; if (d > aw[c]) aw[c] = d
           b = $8 / $11 - 1; wb[c] += b; wb2[c] += b * b; if ((b < 0 ? -b : b) > ww[c]) ww[c] = (b < 0 ? -b : b)
           ws[c, n] = $9 / $11; cover[c] += ($8 - $11 <= $9 && $11 - $8 <= $9) }
         END { cases = split("buried-0.5 buried-1 buried-2 surface-0.5 surface-2", order)
               for (k = 1; k <= cases; k++) { c = order[k]
                 printf "  %s %% noise: free baseline %d of %d refits", c, free[c], runs[c]
                 if (free[c] > 0) { m = fa[c] / free[c]; sd = sqrt(fa2[c] / free[c] - m * m); for (i = 1; i <= free[c]; i++) v[i] = fs[c, i]
                   printf ", A %.4f scattering by %.0f %%, median 1-sigma %.0f %%", m, 100 * sd / m, 100 * median(v, free[c]) }
                 printf "\n    neff given: %d of %d refits", fixed[c], runs[c]
                 if (fixed[c] > 0) { n = fixed[c]; m = wb[c] / n; for (i = 1; i <= n; i++) u[i] = ws[c, i]
                   printf "; A / (rho dn) - 1 %+.2f %% on average, at most %.2f %% off; w %+.1f %% on average (at most %.1f %% off),", \
                          100 * am[c] / n, 100 * aw[c], 100 * m, 100 * ww[c]
                   printf "\n      scattering by %.1f %% while its median 1-sigma says %.1f %%; 1-sigma holds the true w in %d of %d", \
                          100 * sqrt(wb2[c] / n - m * m), 100 * median(u, n), cover[c], n }
                 printf "\n" } }'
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
