#!/usr/bin/env bash
# Runs the suite once in the current build folder (ctest arguments pass through). Only the
# real-time tests (label "realtime": they run alone and measure short waits against the wall
# clock) are run again when they fail, at most twice; every test that passed only on a retry is
# named at the end. Any other failure counts at once.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed_log=Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"  # ctest leaves the last list in place when nothing fails
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@" | tee "$log"
status=${PIPESTATUS[0]}
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
total=${total:-0}

failed_list() { sed 's/^[0-9]*://' "$failed_log" 2>/dev/null || true; }
realtime=$(ctest -N -L realtime "$@" | sed -n 's/^ *Test *#[0-9]*: //p')
failed=$(failed_list)
if [ -z "$failed" ]; then
  [ "$status" = 0 ] && echo "suite: $total passed, 0 failed"
  exit "$status"
fi

again=() hard=()
while IFS= read -r t; do
  [ -n "$t" ] || continue
  if grep -qxF -- "$t" <<<"$realtime"; then again+=("$t"); else hard+=("$t"); fi
done <<<"$failed"

recovered=()
for round in 1 2; do
  [ ${#again[@]} -gt 0 ] || break
  regex=$(printf '%s\n' "${again[@]}" | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd'|')
  echo "== retry $round of the real-time tests that failed: ${again[*]}"
  rm -f "$failed_log"
  ctest --output-on-failure --timeout 300 -R "^($regex)\$" || true
  still=$(failed_list)
  next=()
  for t in "${again[@]}"; do
    if grep -qxF -- "$t" <<<"$still"; then next+=("$t"); else recovered+=("$t"); fi
  done
  again=("${next[@]+"${next[@]}"}")
done

bad=$(( ${#hard[@]} + ${#again[@]} ))
for t in "${recovered[@]+"${recovered[@]}"}"; do echo "passed only on a retry: $t"; done
for t in "${hard[@]+"${hard[@]}"}" "${again[@]+"${again[@]}"}"; do echo "failed: $t"; done
echo "suite: $(( total - bad )) passed, $bad failed"
[ "$bad" = 0 ]
