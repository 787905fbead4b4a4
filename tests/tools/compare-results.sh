#!/usr/bin/env bash
# tools/compare-results.sh counts derbin's messages and what a run leaves
# behind as results: a reference is made with this build on three small
# cases (tests/tools/compare-cases: a plate of type-6 elements that draws the
# thickness warning, a beam of length 0 that is refused, a control file
# refused with the path of the program folder, which is another temporary
# folder at each run), then compared with this build again and with a
# derbin whose messages or exit status differ (a refused run ending with 2
# instead of 1 among them), that leaves its control file in the program
# folder or a hidden temporary beside the model, that deletes or empties
# a file of the model, or that edits a file of the program folder; and a
# derbin whose runs end otherwise than the cases are made to ("status"
# beside each), which the comparison fails also against a reference made
# by that derbin itself.
# derbin cannot be rebuilt here: the "derbin" of a copy of the program
# folder runs this build's derbin and changes what it says, its exit
# status or what it leaves as the case says.
#
#   tests/tools/compare-results.sh SOURCE_DIR PROGRAM_FOLDER
set -u
root="$(cd "${1:?usage: tests/tools/compare-results.sh SOURCE_DIR PROGRAM_FOLDER}" && pwd)"
bin="${2:?usage: tests/tools/compare-results.sh SOURCE_DIR PROGRAM_FOLDER}"
work="$(mktemp -d /tmp/compare-results-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0
# shellcheck source=tests/tools/listings.sh
. "$root/tests/tools/listings.sh"

# The changed derbin: this build's derbin under another name, behind a
# script that edits what it says (sed scripts CHANGE_STDERR, CHANGE_STDOUT),
# when CHANGE_EXIT is set ends with that status instead of its own (with
# CHANGE_EXIT "failed+1", a run that failed ends with its status + 1), and
# after the run, as each word of LEAVE says: "control" puts the control
# file back, "hidden" leaves a hidden temporary of the displacement file
# beside the model, "notext" deletes the model's ".txt", "emptylco"
# empties its ".lco", "program" edits a data file of the program folder.
fake="$work/fake"
mkdir "$fake"
for f in "$bin"/*; do
  case "$(basename "$f")" in calvorn | VOD.CTR) ;; *) [ -f "$f" ] && cp "$f" "$fake/" ;; esac
done
mv "$fake/derbin" "$fake/derbin-built"
cat >"$fake/derbin" <<'EOF'
#!/bin/bash
# Starts no program but the derbin it stands for and what its change
# needs: the comparisons run it by the dozen.
here="${0%/*}"
control=""
IFS= read -r -d '' control <"$here/VOD.CTR"
model="${control%%$'\r'*}"
model="${model//\"/}"
if [ -n "${CHANGE_STDOUT:-}${CHANGE_STDERR:-}" ]; then
  said="${TMPDIR:-/tmp}/compare-results-said.$$"
  "$here/derbin-built" >"$said.out" 2>"$said.err"
  rc=$?
  sed -e "${CHANGE_STDOUT:-}" "$said.out"
  sed -e "${CHANGE_STDERR:-}" "$said.err" >&2
  rm -f "$said.out" "$said.err"
else
  "$here/derbin-built"
  rc=$?
fi
for leave in ${LEAVE:-}; do
  case "$leave" in
    control) printf '%s' "$control" >"$here/VOD.CTR" ;;
    hidden) : >"${model%/*}/.${model##*/}.RVP.Tq3x9Z" ;;
    notext) rm -f "$model.txt" ;;
    emptylco) : >"$model.lco" ;;
    program) sed -i 's/"Beam"/"Beam "/' "$here/ELTYP.DAT" ;;
  esac
done
case "${CHANGE_EXIT:-}" in
  "") exit "$rc" ;;
  failed+1) [ "$rc" = 0 ] && exit 0; exit $((rc + 1)) ;;
  *) exit "$CHANGE_EXIT" ;;
esac
EOF
chmod +x "$fake/derbin"

compare() {  # OUTPUT ARGUMENTS...
  local said="$1"
  shift
  bash "$root/tools/compare-results.sh" -o -c "$root/tests/tools/compare-cases" "$@" >"$said" 2>&1
}

if ! compare "$work/said" -b "$bin" "$work/ref"; then
  echo "FAIL: the reference was not made"; sed 's/^/  /' "$work/said"; exit 1
fi
if ! grep -q "TYPE 6" "$work/ref/case-type6-thin-plate-full/stderr" ||
  ! grep -q "length 0" "$work/ref/case-zero-length-beam-full/stderr" ||
  ! grep -q "control file <program folder>/VOD.CTR is refused" "$work/ref/case-analysis-type-refused-own/stderr"; then
  echo "FAIL: the reference holds not the messages the cases give"; exit 1
fi

# what | program folder | options | CHANGE_STDERR | CHANGE_STDOUT | CHANGE_EXIT | LEAVE | reference | status | lines the listing shows...
# The reference is the one made above, or, where one is named, a fresh one
# that the comparison makes with the derbin it runs.
# Each message file that a case changes is changed in one way only: its
# line in the listing shows that this way alone is found. (A case that
# plants several changes plants each in files of its own.)
cases=(
  "unchanged rerun|$bin|||||||0|files identical; no differences"
  "the type-6 warning dropped|$fake||/TYPE 6 LONGER/d|||||1|DIFFERS: case-type6-thin-plate-full/stderr|DIFFERS: case-type6-thin-plate-own/stderr|    < derbin: note: WARNING: 4 ELEMENTS OF TYPE 6"
  "a figure of a warning changed, a line added to a refusal, the summary changed|$fake||s/UP TO 50 TIMES/UP TO 51 TIMES/; /length 0/a derbin: note: ONE MORE NOTICE|s/worst/largest/||||1|DIFFERS: case-type6-thin-plate-full/stderr|    > derbin: note: WARNING: 4 ELEMENTS OF TYPE 6 LONGER THAN THEY ARE THICK (LONGEST SIDE UP TO 51 TIMES|DIFFERS: case-zero-length-beam-own/stderr|    > derbin: note: ONE MORE NOTICE|DIFFERS: case-type6-thin-plate-own/stdout"
  "messages for information only|$fake|-m|/TYPE 6 LONGER/d|||||0|messages of case-type6-thin-plate-full/stderr (information only):|    < derbin: note: WARNING: 4 ELEMENTS OF TYPE 6|no differences of results and exit statuses; 2 message files differ"
  "an exit status changed, messages for information only|$fake|--messages-informational|||0|||1|DIFFERS: case-zero-length-beam-full/exit (exit status 1 in the reference, 0 now)"
  "the control file left in the program folder, messages for information only|$fake|-m||||control||1|DIFFERS: case-type6-thin-plate-full/program-folder (what the run leaves in the program folder, takes from it or changes there)|    > left: VOD.CTR|DIFFERS: case-zero-length-beam-own/program-folder"
  "refused runs end with 0, in the reference as now|$fake||||0||unwanted|1|DIFFERS: case-zero-length-beam-own/exit (exit status 0; the model is made to end with 1)|DIFFERS: case-analysis-type-refused-own/exit (exit status 0; the model is made to end with 1)|the reference holds runs that end otherwise than their models are made to"
  "a refused run ends with 2 instead of 1; a run leaves a hidden temporary beside the model, deletes the model's text, empties its load combinations and edits a data file of the program folder|$fake||||failed+1|hidden notext emptylco program||1|DIFFERS: case-type6-thin-plate-full/.model.RVP.Tq3x9Z (not in the reference)|DIFFERS: case-analysis-type-refused-own/.model.RVP.Tq3x9Z (not in the reference)|DIFFERS: case-zero-length-beam-full/exit (exit status 1 in the reference, 2 now)|DIFFERS: case-zero-length-beam-own/exit (exit status 1 in the reference, 2 now)|DIFFERS: case-zero-length-beam-full/model-files (what the run takes or changes of the model's own files)|    > changed: model.lco|    > taken: model.txt|DIFFERS: case-zero-length-beam-own/model.txt (in the reference only)|DIFFERS: case-zero-length-beam-full/model.lco|DIFFERS: case-zero-length-beam-full/program-folder (what the run leaves in the program folder, takes from it or changes there)|    > changed: ELTYP.DAT"
)
# The comparisons run side by side, each with its listing and status.
for n in "${!cases[@]}"; do
  IFS='|' read -r -a f <<<"${cases[$n]}"
  option="${f[2]}"
  (CHANGE_STDERR="${f[3]}" CHANGE_STDOUT="${f[4]}" CHANGE_EXIT="${f[5]}" LEAVE="${f[6]}" \
    compare "$work/said.$n" -b "${f[1]}" ${option:+"$option"} "$work/${f[7]:-ref}"
  echo $? >"$work/status.$n") &
done
wait
for n in "${!cases[@]}"; do
  IFS='|' read -r -a f <<<"${cases[$n]}"
  checklisting "${f[0]}" "${f[8]}" "$(cat "$work/status.$n")" "$work/said.$n" "${f[@]:9}" || failed=1
done
exit $failed
