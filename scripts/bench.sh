#!/usr/bin/env bash
# Builds the benchmarks (Release, into build-bench/), runs every benchmark executable in
# turn from a temporary folder, offscreen, and prints one table of every comparison with
# its raw twin and every growth check; the same goes to build-bench/bench-results.json.
#   bash scripts/bench.sh [--filter REGEX]   only the executables whose name matches REGEX
# Exits non-zero when a benchmark fails to run; a missed goal is a "no" in the table.
set -euo pipefail
cd "$(dirname "$0")/.."

filter=""
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) filter="${2:?--filter needs a regular expression}"; shift 2 ;;
    --filter=*) filter="${1#--filter=}"; shift ;;
    *) echo "usage: bash scripts/bench.sh [--filter REGEX]" >&2; exit 2 ;;
  esac
done

executables=(orchidvale_bench bench_grid bench_group_tree_widget bench_contacts bench_work bench_memos
  bench_reminder_window bench_backup bench_startup bench_search bench_exchange)
selected=()
for name in "${executables[@]}"; do
  if [ -z "$filter" ] || [[ "$name" =~ $filter ]]; then selected+=("$name"); fi
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "bench.sh: no benchmark matches '$filter' (there are: ${executables[*]})" >&2
  exit 2
fi

bash scripts/deps.sh
if ! command -v python3 >/dev/null; then
  echo "bench.sh: the table is made with python3, which is not installed" >&2
  exit 2
fi
build="$PWD/build-bench"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${selected[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()
for name in "${selected[@]}"; do
  echo
  echo "=== $name"
  if ! (cd "$work" && QT_QPA_PLATFORM=offscreen "$build/bin/$name" --summary_json="$work/$name.json"); then
    failed+=("$name")
  fi
done

# One table of every executable's summary; exits 1 when a figure is missing for an error.
status=0
python3 - "$build/bench-results.json" "$work" "${selected[@]}" <<'EOF' || status=1
import json, os, sys

out_path, work, names = sys.argv[1], sys.argv[2], sys.argv[3:]
results = {}
for name in names:
    path = os.path.join(work, name + ".json")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            results[name] = json.load(f)
with open(out_path, "w", encoding="utf-8") as f:
    json.dump(results, f, ensure_ascii=False, indent=2)

def shown(value, unit):
    return "%.2f MiB" % (value / 1048576) if unit == "bytes" else "%.3f ms" % (value * 1e3)

rows = [("benchmark", "comparison", "ours", "raw twin", "ratio", "goal", "met")]
errors = []
for name, summary in results.items():
    for c in summary["comparisons"]:
        if "error" in c:
            errors.append("%s: %s: %s" % (name, c["what"].strip(), c["error"]))
            rows.append((name, c["what"], "error", "", "", c["goal"], ""))
            continue
        met = "-" if c["met"] is None else "yes" if c["met"] else "no"
        ratio = "" if c["ratio"] is None else "%.3gx" % c["ratio"]
        rows.append((name, c["what"], shown(c["ours"], c["unit"]), shown(c["raw"], c["unit"]), ratio, c["goal"], met))
widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
lines = ["  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip() for row in rows]
print("\nEvery comparison with the raw twin (same data, same run)")
print(lines[0])
print("-" * max(len(line) for line in lines))
print("\n".join(lines[1:]))

print("\nGrowth checks (time per unit of size; largest / smallest within the limit)")
if not any(summary["growth_checks"] for summary in results.values()):
    print("none in the benchmarks run")
for name, summary in results.items():
    for g in summary["growth_checks"]:
        if "error" in g:
            errors.append("%s: %s: %s" % (name, g["what"], g["error"]))
            print("%s: %s: error" % (name, g["what"]))
            continue
        runs = ", ".join("%s: %.3f us" % (r["run"], r["seconds_per_size"] * 1e6) for r in g["runs"])
        print("%s: %s\n  %s\n  largest / smallest = %.2f (goal <= %.2f): %s"
              % (name, g["what"], runs, g["spread"], g["limit"], "yes" if g["met"] else "no"))

print("\nWritten to " + out_path)
for error in errors:
    print("failed: " + error, file=sys.stderr)
sys.exit(1 if errors else 0)
EOF

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench.sh: these benchmarks failed to run: ${failed[*]}" >&2
  status=1
fi
exit $status
