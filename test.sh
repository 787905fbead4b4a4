#!/usr/bin/env bash
# Build and test: installs what is missing, builds in build/, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/build.sh
cd "${BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
