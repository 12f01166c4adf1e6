#!/usr/bin/env bash
# A short run of every fuzz target on its seeds and regression inputs, a
# few targets at a time; fails on the first crash, leak, sanitizer report
# or invariant failure (the input is kept in BUILD_DIR/smoke/).
#
#   fuzz/smoke.sh [SECONDS]      (default 15 per target)
#
#   FUZZ_BUILD_DIR  the build of fuzz/build.sh (default: <repo>/build-fuzz)
#   FUZZ_JOBS       targets run side by side (default: 3)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-15}"
build="${FUZZ_BUILD_DIR:-$here/../build-fuzz}"
parallel="${FUZZ_JOBS:-3}"
"$here/build.sh" "$build" >/dev/null

# Every target the build made: one per macro, and the lexer, codec and
# structured ones.
targets=()
for binary in "$build"/fuzz_*; do
  [ -x "$binary" ] && targets+=("${binary##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $build" >&2; exit 1; }
rm -rf "$build/smoke"
mkdir -p "$build/smoke"
run_one() {
  local t=$1 work="$build/smoke/$1"
  mkdir -p "$work"
  local dirs=("$work" "$build/corpus/$t")
  [ -d "$here/regressions/$t" ] && dirs+=("$here/regressions/$t")
  if "$build/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/smoke/$t-" "${dirs[@]}" >"$build/smoke/$t.log" 2>&1; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/smoke/$t.log" | grep -o '[0-9]*$') runs," \
         "$(grep -o 'cov: [0-9]*' "$build/smoke/$t.log" | tail -1)"
  else
    echo "fuzz $t: FAILED, see $build/smoke/$t.log" >&2
    grep -E "ERROR|invariant failed|SUMMARY" "$build/smoke/$t.log" | head -5 >&2
    return 1
  fi
}
export -f run_one
export build here seconds
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
