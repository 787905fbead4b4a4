#!/usr/bin/env bash
# Build and run the package on the bundled example model.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/build.sh
bin="${BUILD_DIR:-build}/bin"
echo
echo "Built into the program folder $bin:"
ls -1 "$bin"
