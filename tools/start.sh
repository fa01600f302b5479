#!/usr/bin/env bash
# Installs what is missing, builds the toolkit and starts it in the folder
# this was called from, where it reads kvxtools.ini.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/deps.sh
# A folder of its own: the test command's build has sanitizers and tests.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_SANITIZE= -DKVX_PROTOCOL_ONLY=OFF -DKVX_TESTS=OFF
cmake --build build -j"$(nproc)" --target kvxtools
cd "$here"
exec "$root/build/app/kvxtools" "$@"
