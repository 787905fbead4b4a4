#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a short
# time (FUZZ_SECONDS, 15 by default) on a corpus seeded from the bundled
# examples and fuzz/seeds. Skips, and says so, when no compiler with
# libFuzzer is found. A crash, a sanitizer report or a hang fails the run;
# the input that caused it is left in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cxx=${FUZZ_CXX:-clang++}
# clang and its libFuzzer runtime from Debian, when missing (as tools/build.sh
# installs the build's packages); a failed installation only skips fuzzing.
source tools/packages.sh
if command -v apt-get >/dev/null 2>&1; then
  ensure_packages clang libclang-rt-dev >/dev/null || true
fi
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found, fuzz targets skipped"
  exit 0
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-15}
mkdir -p "$build"
if ! cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1; then
  if grep -q "does not support -fsanitize=fuzzer" "$build/configure.log"; then
    echo "fuzz: $cxx has no libFuzzer, fuzz targets skipped"
    exit 0
  fi
  cat "$build/configure.log"
  exit 1
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"

# Corpora: every example file behind the byte that makes the target read it
# as that kind of file.
seed() {  # target, selector byte (octal), file
  local dir="$build/corpus/$1"
  mkdir -p "$dir"
  { printf "\\$2"; cat "$3"; } >"$dir/$(basename "$3").$2"
}
seedbykind() {  # target, file, the extensions in the target's order
  local target=$1 file=$2 i=0
  shift 2
  for kind in "$@"; do
    [ "$kind" = "${file##*.}" ] && seed "$target" "$(printf '%03o' "$i")" "$file"
    i=$((i + 1))
  done
}
exts=(tek rot gra vpl knk mlt lcd lco ell pat txt)
for f in examples/*; do
  seedbykind modelset "$f" "${exts[@]}"
  seed codec 000 "$f"
  seed codec 003 "$f"
done
# Files of the model set in the layouts that the examples do not show.
for f in fuzz/seeds/modelset/*; do seedbykind modelset "$f" "${exts[@]}"; done
for f in fuzz/seeds/results/*; do seedbykind results "$f" RVP EIG KRT NSR LES; done

# A whole set: the files of an example in the order of the target, cut by
# NUL bytes.
for example in cantilever plate portal; do
  dir="$build/corpus/openandsave"
  mkdir -p "$dir"
  : >"$dir/$example"
  for ext in "${exts[@]}"; do
    cat "examples/$example.$ext" >>"$dir/$example"
    [ "$ext" = txt ] || printf '\0' >>"$dir/$example"
  done
done
# The importers: DXF 0, COSMOS deck 1, COSMOS/M model file 2, MOSES 3, PLY 4.
for f in tests/exchange/dxf/unitsquare.dxf tests/exchange/dxf/tilted.dxf tests/exchange/dxf/platehole.dxf; do
  seed importers 000 "$f"
done
for f in fuzz/seeds/importers/*.inp; do seed importers 001 "$f"; done
for f in fuzz/seeds/importers/*.mod; do seed importers 002 "$f"; done
for f in tests/exchange/moses/*.ppo; do seed importers 003 "$f"; done
for f in tests/exchange/ply/*.ply; do seed importers 004 "$f"; done

# The targets run side by side, as many at once as JOBS (every processor by
# default); each runs its FUZZ_SECONDS alone on its own processor.
targets=(codec modelset openandsave results importers)
jobs=${JOBS:-$(nproc)}
fuzz() {  # target
  mkdir -p "$build/corpus/$1" "$build/findings/$1"
  cd "$build/findings/$1" &&
    exec "$root/$build/fuzz_$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
      -print_final_stats=1 "$root/$build/corpus/$1" >"$root/$build/$1.log" 2>&1
}
status=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for target in "${batch[@]}"; do
    echo "fuzz: $target for ${seconds}s"
    fuzz "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    target=${batch[$i]}
    if ! wait "${pids[$i]}"; then
      echo "fuzz: $target FAILED (see $build/$target.log and $build/findings/$target)"
      tail -40 "$build/$target.log"
      status=1
    else
      echo "fuzz: $target: $(grep -E "stat::number_of_executed_units" "$build/$target.log" || true)"
    fi
  done
done
exit $status
