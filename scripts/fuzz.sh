#!/usr/bin/env bash
# Runs one fuzz target for a time and prints what it found:
#   scripts/fuzz.sh TARGET SECONDS
# TARGET is a folder of fuzz/corpus (subtitle, options, command, edid, mpg, ts, rmff). The fuzz
# preset (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) is built into
# build-fuzz/. The run starts from the tree's corpus and grows a copy of it in
# build-fuzz/fuzz-work/TARGET; inputs that crash, leak or take over a second are written to
# build-fuzz/fuzz-found/TARGET. One process on one core. Exit status 1 when anything was found.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
seeds=$top/fuzz/corpus/$target
[ -d "$seeds" ] || { echo "no such target: $target (see fuzz/corpus)" >&2; exit 2; }
dir=$top/build-fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then cmake --preset fuzz -S "$top" >/dev/null; fi
cmake --build "$dir" --target "fuzz_$target" >/dev/null
work=$dir/fuzz-work/$target
found=$dir/fuzz-found/$target
mkdir -p "$work" "$found"
cp -n "$seeds"/* "$work"/
log=$dir/fuzz-work/$target.log
# The readers print to standard output as on the device: closed, so the report stays readable.
# One plain process (libFuzzer's -jobs starts its workers through system(), which the board
# routes to the device shell).
(cd "$dir/fuzz-work" && "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=1 \
   -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$found/" "$work" "$seeds" \
   >"$log" 2>&1) || true
echo "== fuzz_$target, $seconds s"
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE|REDUCE|NEW|pulse)' "$log" | sed -n '1p;$p' || true
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
grep -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" | head -20 || true
if [ -n "$(ls -A "$found")" ]; then
  echo "found (in $found):"
  ls -1 "$found"
  exit 1
fi
echo "nothing found; corpus of the run: $(ls "$work" | wc -l) inputs in $work"
