#!/usr/bin/env bash
# Runs the three libFuzzer targets side by side for a bounded time each:
# read_free_fuzzer, read_formatted_fuzzer and whole_run_fuzzer.
#
#   fuzz/run_fuzz.sh SECONDS            configure and build build-fuzz (clang++),
#                                       then fuzz with corpora kept in
#                                       build-fuzz/corpus/TARGET
#   fuzz/run_fuzz.sh --smoke SECONDS    build nothing; fuzz from the seeds in
#                                       throw-away corpora (the test suite's run)
#
# A run that found nothing leaves no findings; earlier findings are kept.
#
# The fuzz build is build-fuzz beside fuzz/, or $WGINDEX_FUZZ_BUILD. Seeds are
# fuzz/seeds/TARGET and, for whole runs, every example of examples/ (its xdat,
# dfield.dat and answers.txt joined by the separator "\x1e\x1e"). A finding is
# kept as build-fuzz/findings/TARGET/crash-* (or timeout-*, oom-*); reproduce
# it with build-fuzz/fuzz/TARGET FILE.
#
# Exit status: 0 when no target found anything, 1 when one did, 2 for bad
# usage, 77 in --smoke mode when the fuzz build is absent (a skipped test).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=${WGINDEX_FUZZ_BUILD:-$source_dir/build-fuzz}
targets=(read_free_fuzzer read_formatted_fuzzer whole_run_fuzzer)

usage() {
  echo "usage: fuzz/run_fuzz.sh [--smoke] SECONDS" >&2
  exit 2
}
smoke=false
if [ "${1:-}" = --smoke ]; then
  smoke=true
  shift
fi
[ $# -eq 1 ] && [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -gt 0 ] || usage
seconds=$1

if $smoke; then
  for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/$t" ]; then
      echo "run_fuzz.sh: no fuzz build in $build (CXX=clang++ cmake -S . -B build-fuzz -DWGINDEX_FUZZ=ON && cmake --build build-fuzz --target fuzz_targets); skipped"
      exit 77
    fi
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-fuzz-smoke-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  corpus_root=$work/corpus
else
  CXX=clang++ cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWGINDEX_FUZZ=ON -DWGINDEX_TOOLS=OFF >/dev/null || exit 1
  cmake --build "$build" -j4 --target fuzz_targets >/dev/null || exit 1
  work=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-fuzz-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  corpus_root=$build/corpus
fi
findings_root=$build/findings

# Whole-run seeds from the shipped examples.
whole_seeds=$work/whole_run_seeds
mkdir -p "$whole_seeds"
for example in "$source_dir"/examples/*/; do
  [ -f "$example/xdat" ] && [ -f "$example/dfield.dat" ] && [ -f "$example/answers.txt" ] || continue
  {
    cat "$example/xdat"
    printf '\x1e\x1e'
    cat "$example/dfield.dat"
    printf '\x1e\x1e'
    cat "$example/answers.txt"
  } >"$whole_seeds/$(basename "$example")"
done

seeds_of() {
  case $1 in
    read_free_fuzzer) echo "$here/seeds/read_free" ;;
    read_formatted_fuzzer) echo "$here/seeds/read_formatted" ;;
    whole_run_fuzzer) echo "$here/seeds/whole_run $whole_seeds" ;;
  esac
}

touch "$work/started"
for t in "${targets[@]}"; do
  mkdir -p "$corpus_root/$t" "$findings_root/$t"
  # libFuzzer writes new inputs to the first directory only; the seeds stay.
  # shellcheck disable=SC2046
  "$build/fuzz/$t" -max_total_time="$seconds" -max_len=8192 -timeout=60 \
    -print_final_stats=1 -error_exitcode=1 -timeout_exitcode=1 \
    -artifact_prefix="$findings_root/$t/" \
    "$corpus_root/$t" $(seeds_of "$t") >"$work/$t.log" 2>&1 &
done
failed=0
wait || true
for t in "${targets[@]}"; do
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$work/$t.log")
  found=$(find "$findings_root/$t" -type f -newer "$work/started" | wc -l)
  echo "$t: ${executed:-?} executions, ${added:-?} new inputs, $found findings"
  if [ "$found" -ne 0 ] || [ -z "$executed" ]; then
    failed=1
    grep -E -A20 'ERROR|whole_run_fuzzer:|read_free_fuzzer:|read_formatted_fuzzer:' "$work/$t.log" | head -60
    find "$findings_root/$t" -type f -newer "$work/started"
  fi
done
exit $failed
