#!/usr/bin/env bash
# Installs what is missing, builds the toolkit and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_SANITIZE= -DKVX_PROTOCOL_ONLY=OFF -DKVX_TESTS=OFF
cmake --build build -j"$(nproc)" --target kvxtools
exec ./build/app/kvxtools "$@"
