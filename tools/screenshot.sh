#!/usr/bin/env bash
# Saves PNG pictures of windows, taken by the window tests under Xvfb, into
# a folder (default: shots/) for a reviewer to look at.
# Usage: tools/screenshot.sh [folder] [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${1:-shots}")
filter=${2:-*Screenshot*}
mkdir -p "$dir"
# The test command's build folder, configured for what this needs.
bash tools/deps.sh
cmake -S . -B build-test -DKVX_SANITIZE=address -DKVX_PROTOCOL_ONLY=OFF -DKVX_TESTS=ON
cmake --build build-test -j"$(nproc)" --target gui_tests
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
KVX_SCREENSHOT_DIR="$dir" xvfb-run -a -s "-screen 0 1024x768x24" \
  ./build-test/tests/gui_tests --gtest_filter="$filter"
ls -l "$dir"
