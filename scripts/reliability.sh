#!/usr/bin/env bash
# The reliability harness: crash loops, injected I/O faults, power cuts, two programs on one
# file and damaged restore files, each against the program's own code on real files.
#
#   bash scripts/reliability.sh [--cycles N] [--seed S] [--family NAME]...
#
# The short run (the default, 30 crash cycles) is part of the test command. The long run,
# --cycles 1000, also injects a fault at every site of the scripted runs, cuts the power
# 200 times and fuzzes for ten minutes. The same seed replays the same run. Each family
# prints its figures; the script fails on any lost row, integrity failure, silent
# failure or hang. --family (crash, faults, power, flushes, two, fuzz; repeatable) runs
# only those, so the families of a long run can share the cores.
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=30
seed=1
families=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) cycles="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --family) families+=("$2"); shift 2 ;;
    *) echo "usage: bash scripts/reliability.sh [--cycles N] [--seed S] [--family NAME]..." >&2; exit 2 ;;
  esac
done
long=0
[ "$cycles" -ge 1000 ] && long=1

bin=build/tests/reliability
targets=(reliability_crash reliability_power reliability_flushes reliability_faults reliability_two reliability_fuzz)
if [ ! -x "$bin/reliability_crash" ] || [ "${RELIABILITY_BUILD:-1}" = 1 ]; then
  bash scripts/build.sh --target "${targets[@]}" >/dev/null
fi
export QT_QPA_PLATFORM=offscreen

cuts=$(( cycles / 5 < 10 ? 10 : cycles / 5 ))
if [ "$long" = 1 ]; then
  cuts=$(( cycles / 5 ))
  faults=(--every)
  fuzz=(--seconds 600)
  two=(--seconds 120)
  flushes=(--runs 120)
else
  faults=(--sample 120)
  fuzz=(--files 400)
  two=(--seconds 15)
  flushes=(--runs 18)
fi

echo "reliability: seed $seed"
declare -A total=([cycles]=0 [faults]=0 [cuts]=0 [fuzzed]=0 [lost]=0 [integrity]=0 [silent]=0 [hangs]=0)
failed=0
run_family() { # name, time limit in seconds, command...
  local name="$1" limit="$2"; shift 2
  if [ ${#families[@]} -gt 0 ] && [[ " ${families[*]} " != *" $name "* ]]; then return; fi
  local out status=0
  out=$(timeout --kill-after=10 "$limit" "$@" 2>"build/reliability-$name.log") || status=$?
  printf '%s\n' "$out" | grep -v '^figures:' || true
  local line
  line=$(printf '%s\n' "$out" | grep '^figures:' | tail -n 1 || true)
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "$name: did not end within $limit s (a hang); its log: build/reliability-$name.log"
    total[hangs]=$(( total[hangs] + 1 )); failed=1
  elif [ -z "$line" ]; then
    echo "$name: ended with status $status and no figures; its log: build/reliability-$name.log"
    total[silent]=$(( total[silent] + 1 )); failed=1
  elif [ "$status" != 0 ]; then
    echo "$name: failed (status $status); its log: build/reliability-$name.log"; failed=1
  fi
  for pair in ${line#figures: }; do
    local key="${pair%%=*}" value="${pair#*=}"
    total[$key]=$(( total[$key] + value ))
  done
}

run_family crash 3600 "$bin/reliability_crash" --cycles "$cycles" --seed "$seed"
run_family faults 3600 "$bin/reliability_faults" --seed "$seed" "${faults[@]}"
run_family power 3600 "$bin/reliability_power" --cuts "$cuts" --seed "$seed"
run_family flushes 1800 "$bin/reliability_flushes" --seed "$seed" "${flushes[@]}"
run_family two 900 "$bin/reliability_two" --seed "$seed" "${two[@]}"
run_family fuzz 1200 "$bin/reliability_fuzz" --seed "$seed" "${fuzz[@]}"

echo "reliability: ${total[cycles]} crash cycles, ${total[faults]} injected faults, ${total[cuts]} power cuts, ${total[fuzzed]} files fuzzed, ${total[lost]} rows lost, ${total[integrity]} integrity failures"
if [ "$failed" = 1 ] || [ $(( total[lost] + total[integrity] + total[silent] + total[hangs] )) -gt 0 ]; then
  echo "reliability: FAILED (${total[silent]} silent failures, ${total[hangs]} hangs); replay with --seed $seed" >&2
  exit 1
fi
