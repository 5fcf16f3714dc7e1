#!/usr/bin/env bash
# Configures and builds Lotscope into the given build folder (default: build).
# Extra arguments go to the CMake configure step, e.g. -DLOTSCOPE_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
