#!/usr/bin/env bash
# Runs one fuzz target for a time and prints what it found:
#   scripts/fuzz.sh TARGET SECONDS
# TARGET is a folder of fuzz/corpus (subtitle, options, command, edid, mpg, ts, rmff). The fuzz
# preset (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) is built into
# build-fuzz/. The run starts from the tree's corpus and grows a copy of it in
# build-fuzz/fuzz-work/TARGET; inputs that crash, leak or take over a second are written to
# build-fuzz/fuzz-found/TARGET. One process on one core. Exit status 1 when anything was found.
#
# An input over the time-out is run again alone: on a loaded machine a quick input can stall.
# One that passes then is reported and the run goes on for the time left.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
seeds=$top/fuzz/corpus/$target
[ -d "$seeds" ] || { echo "no such target: $target (see fuzz/corpus)" >&2; exit 2; }
dir=$top/build-fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then (cd "$top" && cmake --preset fuzz >/dev/null); fi
cmake --build "$dir" --target "fuzz_$target" >/dev/null
program=$dir/fuzz/fuzz_$target
work=$dir/fuzz-work/$target
found=$dir/fuzz-found/$target
mkdir -p "$work" "$found"
cp -n "$seeds"/* "$work"/
log=$dir/fuzz-work/$target.log
: >"$log"

# The readers print to standard output as on the device: closed, so the report stays readable.
# One plain process (libFuzzer's -jobs starts its workers through system(), which the board
# routes to the device shell).
run() {
  (cd "$dir/fuzz-work" && "$program" -close_fd_mask=1 -timeout=1 -rss_limit_mb=2048 "$@") >>"$log" 2>&1
}

executions=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt "$end" ]; do
  run -max_total_time=$((end - SECONDS)) -print_final_stats=1 -artifact_prefix="$found/" "$work" "$seeds" || true
  n=$(grep -E '^stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
  executions=$((executions + ${n:-0}))
  sed -i 's/^stat::number_of_executed_units/stat::counted_units/' "$log"
  slow=$(ls "$found"/timeout-* 2>/dev/null || true)
  [ -n "$slow" ] || break
  # Go on only when every input over the time-out passes alone within it.
  again=1
  for f in $slow; do
    if run -runs=1 "$f" && ! grep -q "ERROR: libFuzzer: timeout" <(tail -5 "$log"); then
      echo "timeout under load: $(basename "$f") passes alone" | tee -a "$log"
      mv "$f" "$dir/fuzz-work/$target.load-$(basename "$f")"
    else
      again=0
    fi
  done
  [ $again = 1 ] || break
done

echo "== fuzz_$target, $seconds s"
echo "executions: $executions"
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE|REDUCE|NEW|pulse)' "$log" | tail -1 || true
grep -E 'timeout under load' "$log" || true
grep -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" | grep -v "libFuzzer: timeout" | head -20 || true
if [ -n "$(ls -A "$found")" ]; then
  echo "found (in $found):"
  ls -1 "$found"
  exit 1
fi
echo "nothing found; corpus of the run: $(ls "$work" | wc -l) inputs in $work"
