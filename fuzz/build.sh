#!/usr/bin/env bash
# Builds every fuzz target and its seed corpus.
#
#   fuzz/build.sh [BUILD_DIR]     (default: <repo>/build-fuzz)
#
# Afterwards BUILD_DIR/fuzz_<target> are the libFuzzer binaries and
# BUILD_DIR/corpus/<target> their seeds, made fresh from the tests and
# fixtures; fuzz/regressions/<target> holds the inputs of faults found
# before, which every run replays first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build-fuzz}"
jobs="${VELMORA_JOBS:-8}"

cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}"
[ -n "$cxx" ] || { echo "fuzz/build.sh: clang++ is needed for libFuzzer" >&2; exit 1; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$jobs"

rm -rf "$build/seed-texts" "$build/corpus"
python3 "$here/extract_seeds.py" "$build/seed-texts"
"$build/seed_writer" "$build/seed-texts" "$build/corpus"
