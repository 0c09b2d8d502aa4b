#!/bin/sh
# Peak memory of wgindex-prepare reading a large table, against the table's
# size: a 63 MiB file of commas on one line (every field empty: refused, as a
# header without rows), and a table of 987,000 rows of six numbers (x_um, the
# intensities, four more columns; 67 bytes a row, 63 MiB: prepared). Prints
# each file's size, the tool's exit status and its peak resident memory (GNU
# time's "Maximum resident set size").
#
#   bench/table_memory.sh [PREPARE]      PREPARE defaults to build/wgindex-prepare
set -eu
prepare=${1:-build/wgindex-prepare}
[ -x "$prepare" ] || { echo "table_memory.sh: no $prepare; build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "table_memory.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c 66060288 /dev/zero | tr '\0' ',' > "$work/commas.csv"
awk 'BEGIN {
  print "x_um,counts,dark,reference,spare,frame"
  for (k = 0; k < 987000; k++) {
    x = 0.01 * k
    printf "%.6f,%.9f,%.6f,%.6f,%.9f,%.6f\n", x, 10 + 1000 * exp(-((x - 4935) / 30) ^ 2), 3.25, 1.5, (k % 7) / 7,
      1000 + k % 1000
  }
}' > "$work/numbers.csv"

for table in commas numbers; do
  file="$work/$table.csv"
  status=0
  /usr/bin/time -v "$prepare" "$file" "$work/run-$table" --lambda 0.633 --nsub 2.2 \
    > /dev/null 2> "$work/$table.err" || status=$?
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$table.err")
  bytes=$(wc -c < "$file")
  awk -v t="$table" -v b="$bytes" -v s="$status" -v p="$peak" \
    'BEGIN { printf "%-8s %9d bytes  status %d  peak %8d kB  (%.2f x the file)\n", t, b, s, p, p * 1024 / b }'
done
