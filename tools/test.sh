#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (windows under Xvfb); then
# feeds the reply fuzzer for a bounded time and runs the display-free tests
# (protocol, hand-over, listener loop) once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/deps.sh
jobs=$(nproc)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

cmake -S . -B build-test -DKVX_SANITIZE=address -DKVX_PROTOCOL_ONLY=OFF -DKVX_TESTS=ON
cmake --build build-test -j"$jobs"
(cd build-test && xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j"$jobs")

# Arbitrary reply bytes against every command's reply reading, for a bounded time.
CXX=clang++ cmake -S . -B build-fuzz -DKVX_PROTOCOL_ONLY=ON -DKVX_TESTS=OFF -DKVX_FUZZ=ON -DKVX_SANITIZE=address
cmake --build build-fuzz -j"$jobs"
mkdir -p build-fuzz/corpus
if ! ./build-fuzz/tests/fuzz/reply_fuzz build-fuzz/corpus -max_total_time=30 -max_len=4096 \
  -rss_limit_mb=1024 -malloc_limit_mb=256 > build-fuzz/fuzz.log 2>&1; then
  tail -n 60 build-fuzz/fuzz.log
  exit 1
fi
tail -n 1 build-fuzz/fuzz.log

cmake -S . -B build-tsan -DKVX_SANITIZE=thread -DKVX_PROTOCOL_ONLY=ON
cmake --build build-tsan -j"$jobs"
# Some kernels randomise mappings more than this ThreadSanitizer accepts.
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R) || norandom=()
(cd build-tsan && TSAN_OPTIONS=$TSAN_OPTIONS:suppressions=$root/tests/tsan.supp \
  "${norandom[@]}" ctest --output-on-failure -j"$jobs" -L 'protocol|threads')
