#!/usr/bin/env bash
# Runs each fuzz target found in the fuzz build for a bounded time, seeded
# with its corpus under tests/fuzz/corpus/<target>; exits non-zero on a finding.
set -euo pipefail
build=$(cd "$1" && pwd); seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
# Targets that must be in the build: one missing is a failure, not a skip.
required=(fuzz_db fuzz_ini fuzz_source fuzz_termdecode fuzz_info fuzz_panecapture fuzz_request fuzz_psf fuzz_picture fuzz_library)
for name in "${required[@]}"; do
  if [ ! -x "$build/tests/fuzz/$name" ]; then echo "$name: not built"; status=1; fi
done
shopt -s nullglob
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  [ -d "$top/tests/fuzz/corpus/$name" ] && seeds+=("$top/tests/fuzz/corpus/$name")
  echo "== $name for ${seconds}s"
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$work" "${seeds[@]}"); then
    echo "$name: finding kept in $work"; status=1
  fi
done
exit $status
