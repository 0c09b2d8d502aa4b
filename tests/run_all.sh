#!/usr/bin/env bash
# Builds and runs every test: the program alone, with no library beyond the
# standard one; the Release build with the companion tools, installed into a
# scratch prefix; the fuzz targets (clang) for the 30-second smoke run that the
# Release suite includes; and the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-alone -DBUILD_TESTING=OFF -DWGINDEX_TOOLS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Ceres=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
cmake --build build-alone -j

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j
cmake --install build --prefix build/installed >/dev/null
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWGINDEX_FUZZ=ON -DWGINDEX_TOOLS=OFF
cmake --build build-fuzz -j --target fuzz_targets
ctest --test-dir build --output-on-failure -j4

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWGINDEX_SANITIZE=ON
cmake --build build-asan -j
# The statistical evaluations check accuracy, not memory safety: left out here.
ctest --test-dir build-asan --output-on-failure -j4 -LE evaluation
