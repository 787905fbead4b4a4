#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds in build/. Sourced by run.sh and test.sh.
set -euo pipefail
usage="usage: tools/build.sh (no arguments; BUILD_DIR=build, JOBS=cores and CMAKE_EXTRA_ARGS in the environment)"
case "${1:-}" in
  "") ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "tools/build.sh: takes no argument: $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/packages.sh

ensure_packages build-essential cmake ninja-build lld qt6-base-dev qt6-base-dev-tools libgl-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libopenblas-dev liblapack-dev libsuitesparse-dev \
  xvfb xauth

build_dir=${BUILD_DIR:-build}
launcher=()
# A compiler cache, when the machine has one, makes rebuilds in several
# checkouts cheap; a clean machine builds without it.
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
