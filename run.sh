#!/usr/bin/env bash
# Build the package, then analyse the bundled example model with derbin the
# way calvorn starts an analysis: the control file VOD.CTR in the program
# folder, derbin started there without arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/build.sh
bin="$(cd "${BUILD_DIR:-build}/bin" && pwd)"

# The example: the cantilever when it is there, else the first model found.
tek=""
for f in $(find examples -iname '*.tek' 2>/dev/null | sort); do
  case "$(basename "$f")" in
    cantilever.*) tek="$f"; break ;;
  esac
  [ -z "$tek" ] && tek="$f"
done

work="$(cd "${BUILD_DIR:-build}" && pwd)/example-run"
rm -rf "$work"
mkdir -p "$work"
if [ -n "$tek" ]; then
  name="$(basename "${tek%.*}")"
  # The model's file set: every file of that base name beside it.
  for f in "$(dirname "$tek")/$name".*; do cp "$f" "$work/"; done
else
  # No bundled example yet: a bar of two elements, fixed at node 1, pulled
  # at node 3.
  name="bar"
  printf '3,2\r\n0,0,0\r\n1,0,0\r\n2,0,0\r\n1\r\n1,2,1\r\n1\r\n2,3,1\r\n' >"$work/bar.tek"
  printf '7\r\n1,1,0\r\n1,2,0\r\n1,3,0\r\n2,2,0\r\n2,3,0\r\n3,2,0\r\n3,3,0\r\n' >"$work/bar.vpl"
  { printf '1\r\n"GR1"\r\n210000\r\n0.3\r\n7.85E-09\r\n100\r\n0\r\n0\r\n'
    for i in 1 2 3 4 5 6; do printf '0\r\n'; done
    for i in 1 2 3 4 5 6; do printf '0,0,0,0,0,0\r\n'; done; } >"$work/bar.mlt"
  printf '1\r\n"LC1"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' >"$work/bar.lcd"
  printf '1\r\n3,1,1000\r\n' >"$work/bar.knk"
  printf '0\r\n' >"$work/bar.ell"
fi
model="$work/$name"
tekfile="$(ls "$work/$name".* | grep -i '\.tek$' | head -n 1)"

# The analysis type as calvorn's analysis request derives it (from the
# element types and the 2-D option of the settings).
anatype=$("$bin/calvorn" --analysis-type "$tekfile")

printf '"%s"\r\n0,1,%s,0,1,1,1,1\r\n' "$model" "$anatype" >"$bin/VOD.CTR"
echo
echo "Analysing $model (analysis type $anatype) with $bin/derbin"
status=0
(cd "$bin" && ./derbin) || status=$?
if [ -e "$bin/VOD.CTR" ]; then
  echo "derbin left VOD.CTR behind" >&2
  status=1
fi
echo
if [ "$status" -eq 0 ]; then
  echo "Analysis complete. Results beside the model in $work:"
else
  echo "Analysis failed (exit status $status). Files beside the model in $work:"
fi
ls -l "$work"

# Then the model in calvorn, when there is a display to show it on.
echo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening $tekfile in $bin/calvorn"
  "$bin/calvorn" "$tekfile" || echo "calvorn ended with status $?" >&2
else
  echo "No display: calvorn is not started (the batch analysis above is all that ran)."
fi
exit "$status"
