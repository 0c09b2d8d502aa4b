#!/usr/bin/env bash
# How far an example's reconstructed index lies from the ideal one: for every
# point of indy.dat that the program computed (column 2 not 0.0), the
# difference of column 2 / 1000 from truth.txt's ideal_dn at the same grid
# position, as a fraction of the guide's dn. Prints the points compared, the
# largest and the median difference.
#
#   examples/ideal_error.sh NAME
set -euo pipefail
dir=$(cd "$(dirname "$0")/${1:?usage: ideal_error.sh NAME}" && pwd)
tr -d '\r' < "$dir/indy.dat" | awk '
  FNR == NR {
    if ($1 == "dn") dn = $2
    if (NF == 5 && $1 ~ /^[0-9]+$/) ideal[sprintf("%.4f", $2)] = $5
    next
  }
  $2 != 0 && (sprintf("%.4f", $1) in ideal) {
    d = $2 / 1000 - ideal[sprintf("%.4f", $1)]
    print (d < 0 ? -d : d) / dn
  }' "$dir/truth.txt" - | sort -g | awk '
  { e[++n] = $1 }
  END {
    if (n == 0) { print "no point of indy.dat lies on the grid of truth.txt" > "/dev/stderr"; exit 1 }
    printf "%d points: largest %.3f %% of dn, median %.3f %%\n", n, 100 * e[n], 100 * e[int((n + 1) / 2)]
  }'
