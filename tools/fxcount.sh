#!/usr/bin/env bash
# Instructions per sample of one effect at one block size, at 48 kHz on the
# benchmark runner's guitar-like load, counted by valgrind's callgrind around
# the processing loop only (per frame for a stereo effect).
#
#   tools/fxcount.sh [--build DIR] ID[:INDEX=VALUE,...] [BLOCK [SECONDS]]
#
# BLOCK defaults to 64, SECONDS to 1. The build folder defaults to
# build-release when it holds the driver, else build. Measure a Release build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=""
if [ "${1:-}" = "--build" ]; then build="$2"; shift 2; fi
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: tools/fxcount.sh [--build DIR] ID [BLOCK [SECONDS]]" >&2
  exit 2
fi
id="$1"; block="${2:-64}"; seconds="${3:-1}"
if [ -z "$build" ]; then
  if [ -x build-release/tools/fxcount/zorv_fxcount ]; then build=build-release; else build=build; fi
fi
driver="$build/tools/fxcount/zorv_fxcount"
if [ ! -x "$driver" ]; then
  echo "fxcount: no driver at $driver; build it first (cmake --build $build --target zorv_fxcount)" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "fxcount: valgrind is not installed (scripts/setup installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The driver checks id and block itself and names what is wrong.
if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/out" \
       "$driver" "$id" "$block" "$seconds" >"$work/stdout" 2>"$work/stderr"; then
  grep -v '^==' "$work/stderr" >&2 || cat "$work/stderr" >&2
  exit 1
fi
frames=$(sed -n 's/.* frames=\([0-9]*\).*/\1/p' "$work/stdout")
channels=$(sed -n 's/.* channels=\([0-9]*\).*/\1/p' "$work/stdout")
instructions=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$work/out" | head -n 1)
if [ -z "$frames" ] || [ -z "$instructions" ]; then
  echo "fxcount: could not read the count (see $driver output)" >&2
  cat "$work/stdout" "$work/stderr" >&2
  exit 1
fi
awk -v id="$id" -v b="$block" -v n="$instructions" -v f="$frames" -v c="$channels" 'BEGIN {
  printf "fx/%s/%s: %.1f instructions per sample (%.0f instructions over %.0f frames, %d channel(s), %s)\n",
         id, b, n / f, n, f, c, (c == 2 ? "per frame" : "per instance")
}'
