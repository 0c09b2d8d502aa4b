#!/usr/bin/env bash
# Runs every shell block that README.md and docs/*.md mark as runnable, each
# in a scratch copy of the repository of its own, and fails naming the file
# and line of every block that fails. docs/developing.md, "The docs'
# commands", states the marks:
#
#   <!-- runnable -->                   the next fenced block runs from the
#                                       repository's root
#   <!-- runnable in examples/NAME -->  ... in that directory of the copy
#
# The copy is the source tree without its build directories (build, build-*)
# and .git, with `build` a symbolic link to BUILD_DIR, BUILD_DIR first on
# PATH, and HOME and TMPDIR inside the copy; a block runs with
# bash -e -o pipefail, and a ctest in it refuses to select no test. A link of
# the pages to a file of the repository, or to a heading of a page, that does
# not exist fails as well.
#
#   tests/docs_commands.sh [BUILD_DIR]   (default: build beside tests/)
#
# DOCS_JOBS (default 8) bounds the blocks run at once. Exit status: 0 when
# every block ran, 1 when one failed, 2 for bad usage, 77 when run from
# within a block (a block that ran the whole suite): skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
[ $# -le 1 ] || { echo "usage: tests/docs_commands.sh [BUILD_DIR]" >&2; exit 2; }
[ -d "${1:-$source_dir/build}" ] || { echo "docs_commands.sh: no build directory ${1:-$source_dir/build}; build first" >&2; exit 2; }
build=$(cd "${1:-$source_dir/build}" && pwd)
if [ -n "${WGINDEX_DOCS_COMMANDS:-}" ]; then
  echo "docs_commands.sh: already running the docs' commands: skipped"
  exit 77
fi
export WGINDEX_DOCS_COMMANDS=1
# The pages' commands use the program and every tool.
for program in wgindex wgindex-synth wgindex-advise wgindex-plot wgindex-refit wgindex-prepare wgindex-analyse; do
  [ -x "$build/$program" ] || { echo "docs_commands.sh: $build has no $program (its libraries missing?): skipped"; exit 77; }
done
jobs=${DOCS_JOBS:-8}

work=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-docs-XXXXXX")
trap 'rm -rf "$work"' EXIT

cd "$source_dir"
pages=(README.md docs/*.md)

# The blocks: $work/blocks/N.sh, and a line "N<TAB>FILE:LINE<TAB>PLACE" each in
# $work/blocks/index. A mark must stand on the line right before an opening
# fence; a block must be closed.
mkdir "$work/blocks"
awk -v out="$work/blocks" '
  function fail(message) { print FILENAME ":" FNR ": " message > "/dev/stderr"; bad = 1 }
  FNR == 1 { if (open) { print previous ": the runnable block is not closed" > "/dev/stderr"; bad = 1 }
             mark = 0; open = 0; fenced = 0 }
  open { if ($0 ~ /^[ \t]*```[ \t]*$/) { open = 0; close(body) } else print substr($0, indent + 1) > body; next }
  fenced { if ($0 ~ /^[ \t]*```[ \t]*$/) fenced = 0; next }
  mark && /^[ \t]*```/ {
    n++; body = out "/" n ".sh"; printf "" > body
    printf "%d\t%s:%d\t%s\n", n, FILENAME, FNR, place > (out "/index")
    match($0, /^[ \t]*/); indent = RLENGTH
    open = 1; mark = 0; previous = FILENAME ":" FNR; next
  }
  mark { fail("a runnable mark not followed by a fenced block"); mark = 0 }
  # A mark is indented by three blanks at most (more makes it text of an
  # indented code block, as where the marks are explained).
  /^(   |  | )?<!-- runnable( in [^ ]+)? -->[ \t]*$/ {
    place = "."; if (match($0, / in [^ ]+/)) place = substr($0, RSTART + 4, RLENGTH - 4)
    mark = 1; next
  }
  /^(   |  | )?<!-- *runnable/ { fail("a runnable mark of another form than <!-- runnable --> or <!-- runnable in DIR -->") }
  /^[ \t]*```/ { fenced = 1 }
  END { if (open) { print previous ": the runnable block is not closed" > "/dev/stderr"; bad = 1 }
        if (mark) { print FILENAME ": a runnable mark at the end" > "/dev/stderr"; bad = 1 }
        exit bad }
' "${pages[@]}" || exit 1
[ -s "$work/blocks/index" ] || { echo "docs_commands.sh: no runnable block in ${pages[*]}" >&2; exit 1; }

# Every relative link of the pages, [text](target), to a file of the
# repository and, after '#', to a heading of that page (GitHub's anchors:
# lower case, punctuation dropped, blanks to hyphens).
anchors() {
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
status=0
for page in "${pages[@]}"; do
  while IFS= read -r target; do
    file=${target%%#*}
    anchor=${target#"$file"}; anchor=${anchor#\#}
    if [ -z "$file" ]; then file=$page; else file=$(dirname "$page")/$file; fi
    if [ ! -e "$file" ]; then
      echo "$page: a link to $target: no file $file" >&2; status=1
    elif [ -n "$anchor" ] && ! anchors "$file" | grep -qx -- "$anchor"; then
      echo "$page: a link to $target: no heading of $file gives #$anchor" >&2; status=1
    fi
  done < <(grep -o '\]([^) ]*)' "$page" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:' || true)
done

# The copy every block starts from.
mkdir "$work/tree"
for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
  [ -e "$entry" ] || continue
  case "$(basename "$entry")" in build | build-* | .git) continue ;; esac
  cp -R "$entry" "$work/tree/"
done

# Runs block N from its place in a copy of its own; the log in $work/N.log.
run_block() {
  local n=$1 place=$2 copy="$work/run-$1"
  mkdir -p "$copy/home" "$copy/tmp"
  cp -R "$work/tree" "$copy/repo"
  ln -s "$build" "$copy/repo/build"
  [ -d "$copy/repo/$place" ] || { echo "no directory $place in the repository" > "$work/$n.log"; return 1; }
  (cd "$copy/repo/$place" &&
     HOME="$copy/home" TMPDIR="$copy/tmp" PATH="$copy/repo/build:$PATH" \
     timeout 300 bash -e -o pipefail -c 'ctest() { command ctest --no-tests=error "$@"; }; . "$0"' \
       "$work/blocks/$n.sh") > "$work/$n.log" 2>&1
}

declare -A where
while IFS=$'\t' read -r n at place; do
  where[$n]=$at
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (start=$SECONDS
   if run_block "$n" "$place"; then touch "$work/$n.ok"; fi
   echo "$((SECONDS - start))" > "$work/$n.seconds"
   rm -rf "$work/run-$n") &
done < "$work/blocks/index"
wait

for n in $(cut -f1 "$work/blocks/index"); do
  echo "${where[$n]}: $(cat "$work/$n.seconds") s"
  if [ ! -e "$work/$n.ok" ]; then
    echo "${where[$n]}: the block failed; its output ends:" >&2
    tail -n 20 "$work/$n.log" | sed 's/^/    /' >&2
    status=1
  fi
done
blocks=$(wc -l < "$work/blocks/index")
[ "$status" -ne 0 ] || echo "docs_commands.sh: all $blocks runnable blocks of ${pages[*]} ran"
exit "$status"
