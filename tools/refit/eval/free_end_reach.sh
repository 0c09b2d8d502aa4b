#!/bin/bash
# How far the smoothing spline's free end at the surface reaches into the
# reconstruction of a surface guide: for guides under air of several widths,
# at several noise levels, each over several seeds, the program smooths the
# samples with the advisor's s and increment and reconstructs from the first
# grid point on; at every distance from the first sample the reconstruction's
# mean error (the bias, free end and smoothing together) is set against its
# scatter over the seeds (the noise's share). Prints, per guide and noise, the
# distance in samples and in w beyond which the bias stays within the scatter,
# and the advisor's smoothing length there.
#
#   tools/refit/eval/free_end_reach.sh BUILD [SEEDS]
set -euo pipefail
build=$(cd "${1:?usage: free_end_reach.sh BUILD [SEEDS]}" && pwd)
seeds=${2:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-6s %-7s %-6s %-10s %-10s %-10s %-8s\n' w_um noise dx_um L_um reach_smp reach_w reach_L
for dx in 0.1 0.2; do
for width in 3 4 6 8; do
  npts=$(awk -v w="$width" -v dx="$dx" 'BEGIN { printf "%d", 4.5 * w / dx + 30 }')
  for noise in 0.001 0.003 0.01; do
    rm -rf "$work"/*
    for seed in $(seq 1 "$seeds"); do
      dir="$work/$seed"
      "$build/wgindex-synth" "$dir" --surface --lambda 1.55 --nsub 1.5 --dn 0.01 --width "$width" --centre 0 \
        --dx "$dx" --npts "$npts" --noise "$noise" --seed "$seed" > /dev/null
      (cd "$dir" && "$build/wgindex-advise" > advice.txt)
      s=$(awk '$1 == "s" { print $3 }' "$dir/advice.txt")
      inc=$(awk '$1 == "increment" { print $3 }' "$dir/advice.txt")
      nn2=$(awk '$1 == "range" { print $4 }' "$dir/advice.txt")
      length=$(sed -n "s/.*L = (p dx)^(1\/4) = \([0-9.e+-]*\) um.*/\1/p" "$dir/advice.txt" | head -1)
      echo "${length:-0}" > "$dir/length"
      printf '1\n%s\n%s\n1\n%s\n0\n' "$s" "$inc" "$nn2" > "$dir/answers.txt"
      (cd "$dir" && "$build/wgindex" < answers.txt > console.txt)
    done
    # indy.dat: x, 1000 delta; truth.txt rows: k x n field ideal. Points the
    # program computed (not 0.0) of every seed, matched by grid position.
    awk -v dx="$dx" -v w="$width" -v noise="$noise" -v seeds="$seeds" '
      FILENAME ~ /truth.txt$/ && $1 ~ /^[0-9]+$/ && NF == 5 { ideal[sprintf("%.4f", $2)] = $5; next }
      FILENAME ~ /length$/ { L += $1; next }
      FILENAME ~ /indy.dat$/ {
        x = sprintf("%.4f", $1); d = $2 / 1000.0
        if (d == 0.0 || !(x in ideal)) next
        e = d - ideal[x]; n[x]++; sum[x] += e; sq[x] += e * e
      }
      END {
        L /= seeds
        # From the first sample inwards the error starts at about the whole
        # index difference (the free end holds the curvature at zero) and
        # decays; the reach is the first distance where it has fallen within
        # the scatter, or given way to the own bias of the smoothing in the
        # interior (its sign turns).
        m = 0
        for (x in n) if (n[x] == seeds) xs[++m] = x + 0
        for (i = 2; i <= m; i++) { v = xs[i]; for (j = i - 1; j >= 1 && xs[j] > v; j--) xs[j + 1] = xs[j]; xs[j + 1] = v }
        reach = -1
        for (i = 1; i <= m && reach < 0; i++) {
          k = sprintf("%.4f", xs[i]); mean = sum[k] / n[k]
          sd = sqrt((sq[k] - n[k] * mean * mean) / (n[k] - 1))
          if (i == 1) first = mean
          if (abs(mean) <= sd || mean * first < 0) reach = xs[i] - dx
        }
        printf "%-6s %-7s %-6s %-10.3g %-10.3g %-10.3g %-8.3g\n", w, noise, dx, L, reach / dx, reach / w, reach / L
      }
      function abs(v) { return v < 0 ? -v : v }
    ' "$work"/1/truth.txt "$work"/*/length "$work"/*/indy.dat
  done
done
done
