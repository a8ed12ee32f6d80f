#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${tocalet_packages_build[@]}"
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bin/Tocalet
