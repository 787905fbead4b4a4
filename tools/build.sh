#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds in build/. Sourced by run.sh and test.sh.
set -euo pipefail
usage="usage: tools/build.sh [--packages] (BUILD_DIR=build, JOBS=cores and CMAKE_EXTRA_ARGS in the environment)
  --packages  install the packages alone, and build nothing (as .ci/run does
              once before its two builds run side by side)"
packages_only=0
case "${1:-}" in
  "") ;;
  --packages) packages_only=1 ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "tools/build.sh: unknown argument: $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "tools/build.sh: one argument at most" >&2; echo "$usage" >&2; exit 2
fi
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/packages.sh

ensure_packages build-essential cmake ninja-build lld qt6-base-dev qt6-base-dev-tools libgl-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libopenblas-dev liblapack-dev libsuitesparse-dev \
  xvfb xauth
[ $packages_only -eq 1 ] && exit 0

build_dir=${BUILD_DIR:-build}
launcher=()
# A compiler cache, when the machine has one, makes rebuilds in several
# checkouts cheap; a clean machine builds without it.
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The compilers' heap in huge pages, where the kernel gives them on request:
# a compile touches a few hundred megabytes afresh, and on a virtual machine
# each fresh small page costs tens of microseconds; some 9% less processor
# time, the same objects (docs/benchmarks.md, "The CI run"). A C library
# without this setting ignores it.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
