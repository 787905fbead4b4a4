# The check of a tool's listing, for the tests of the tools that list what
# they find (sourced by tests/tools/compare-results.sh and
# tests/tools/placements.sh).
#
#   checklisting WHAT WANT GOT SAID LINE...
#
# WHAT names the run, WANT and GOT its exit status wanted and got, SAID the
# file of its listing; each LINE must stand in the listing, each "!LINE"
# must not. Says what fails, with the listing, and returns 1 then.
checklisting() {
  local what="$1" want="$2" got="$3" said="$4" line failed=0
  shift 4
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit status $got, not $want"; sed 's/^/  /' "$said"
    return 1
  fi
  for line in "$@"; do
    if [ "${line:0:1}" = "!" ]; then
      if grep -qF -- "${line:1}" "$said"; then
        echo "FAIL: $what: the listing shows \"${line:1}\""; sed 's/^/  /' "$said"; failed=1
      fi
    elif ! grep -qF -- "$line" "$said"; then
      echo "FAIL: $what: the listing does not show \"$line\""; sed 's/^/  /' "$said"; failed=1
    fi
  done
  return $failed
}
