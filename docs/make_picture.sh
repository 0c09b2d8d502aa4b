#!/usr/bin/env bash
# Redraws docs/profile.svg, the picture in the README: the shipped example
# buried-crystal-noisy run with the answers that wgindex-advise suggests for
# it, drawn by wgindex-plot from the run's files and console output.
#
#   docs/make_picture.sh [BUILD_DIR]   (default: build beside docs/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for tool in wgindex wgindex-advise wgindex-plot; do
  [ -x "$build/$tool" ] || { echo "make_picture.sh: no $build/$tool; build first" >&2; exit 2; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wgindex-picture-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$here/../examples/buried-crystal-noisy"/{xdat,dfield.dat} "$scratch"/
cd "$scratch"
"$build/wgindex-advise" > advice.txt
value() { sed -n "s/^$1 = //p" advice.txt; }
read -r nn1 nn2 <<< "$(value range)"
# Intensities; s, increment and range as advised; stop the fit at its first question.
printf '1\n%s\n%s\n%s\n%s\n0\n' "$(value s)" "$(value increment)" "$nn1" "$nn2" > answers.txt
"$build/wgindex" < answers.txt > console.txt
"$build/wgindex-plot" --log console.txt --output "$here/profile.svg"
echo "wrote $here/profile.svg"
