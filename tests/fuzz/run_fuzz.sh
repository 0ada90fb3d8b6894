#!/usr/bin/env bash
# Runs the fuzz target for a fixed number of inputs on the seed corpus; new
# inputs go to a fresh work folder. Prints libFuzzer's final figures, or its
# whole report when it found a fault.
set -uo pipefail
fuzzer=$1 seeds=$2 work=$3 runs=$4
rm -rf "$work"
mkdir -p "$work"
log=$work.log
"$fuzzer" -runs="$runs" -seed=1 -timeout=10 -max_len=16384 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work" "$seeds" >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  exit "$status"
fi
grep -E '^(INFO: seed corpus|Done [0-9]+ runs|stat::|lzma_fuzz:)' "$log"
