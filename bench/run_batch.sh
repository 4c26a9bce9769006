#!/usr/bin/env bash
# A batch of many small sets: makes SETS sample sets with the built mkdataset (each
# in a folder of its own, PER_DIR sets to a folder), and converts a fresh copy of them
# with `convert --batch --jobs J` for each J of JOBS, the jobs alternated run after
# run; for comparison, the same sets converted by a shell loop of `convert --set`, one
# after the other; and, as the yardstick, a durable copy of the same sets (cp -r, then
# sync of every copied file and folder), which no conversion that leaves its files on the
# disk can beat. Prints sets a second (median of RUNS runs), the speed-up over one job,
# what each job adds, and each way's time over the durable copy's.
#
#   bench/run_batch.sh [BUILD_DIR]      (default: build)
#   SETS=200 RUNS=5 JOBS="1 2 4" bench/run_batch.sh build-speed
#
# The machine's load is printed before and after: on a shared machine the runs of
# every kind see the same load only because they are alternated.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
sets=${SETS:-1000}
runs=${RUNS:-3}
per_dir=${PER_DIR:-1}
cpus=$(nproc)
read -r -a jobs <<<"${JOBS:-1 2 4 8 $cpus}"
loop=${LOOP:-1}  # 0: leave out the shell loop
for tool in mkdataset convert; do
  [[ -x "$build/$tool" ]] || { echo "run_batch.sh: $build/$tool is not built" >&2; exit 2; }
done
# Jobs above the processors are left out, and each count is measured once.
declare -A seen
kept=()
for j in "${jobs[@]}"; do
  ((j >= 1 && j <= cpus)) || continue
  [[ -n "${seen[$j]:-}" ]] && continue
  seen[$j]=1
  kept+=("$j")
done
jobs=("${kept[@]}")

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
# The fastest and the slowest run of a kind: "min-max".
range() { printf '%s\n' ${times[$1]} | sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { print a "-" b }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Making $sets sample sets, $per_dir to a folder ..."
for ((i = 0; i < sets; ++i)); do
  "$build/mkdataset" "$work/sets/client$((i / per_dir))" "S$i" >/dev/null
done
bytes=$(du -sb "$work/sets" | awk '{ print $1 }')
echo "$sets sets, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB of old files; $cpus processors"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Each run converts (or copies) into a folder of its own, and no folder is removed until
# the end: a file system that has just had thousands of files removed makes every new
# file cost more for a while (its search for a free inode), which would weigh on
# whichever run came after a removal.
fresh() {
  run_dir="$work/run.$r.$kind"
  cp -r "$work/sets" "$run_dir"
  sync -f "$run_dir" 2>/dev/null || true
}

# One kind of run: a --jobs count, or "loop".
run_once() {
  local kind=$1 t0 t1 status=0 converted
  if [[ $kind == durable ]]; then
    sync -f "$work/sets" 2>/dev/null || true
    t0=$(now_ns)
    cp -r "$work/sets" "$work/copy.$r"
    find "$work/copy.$r" -exec sync {} +
    t1=$(now_ns)
    times[$kind]+="$(((t1 - t0) / 1000000)) "
    echo "  run $((r + 1)), durable copy: $(((t1 - t0) / 1000000)) ms, load $(cut -d' ' -f1 /proc/loadavg)"
    return
  fi
  fresh
  if [[ $kind == loop ]]; then
    t0=$(now_ns)
    for d in "$run_dir"/*/; do
      for f in "$d"*.CNF; do
        (cd "$d" && "$build/convert" --set "$(basename "$f" .CNF)" >/dev/null 2>&1)
      done
    done
    t1=$(now_ns)
  else
    local j=$kind
    t0=$(now_ns)
    status=0
    "$build/convert" --batch --jobs "$j" --summary-json "$work/summary.json" "$run_dir" >/dev/null 2>"$work/err" ||
      status=$?
    t1=$(now_ns)
    converted=$(grep -c '"result": "converted"' "$work/summary.json" || true)
    if ((status != 0 || converted != sets)); then
      echo "run_batch.sh: --jobs $j ended with status $status, $converted of $sets converted" >&2
      head -5 "$work/err" >&2
      exit 1
    fi
  fi
  times[$kind]+="$(((t1 - t0) / 1000000)) "
  echo "  run $((r + 1)), $kind: $(((t1 - t0) / 1000000)) ms, load $(cut -d' ' -f1 /proc/loadavg)"
}

# The kinds alternated, each round starting one further on, so that none is always the
# first or the last of a round.
kinds=("${jobs[@]}" durable)
((loop)) && kinds+=(loop)
declare -A times
for ((r = 0; r < runs; ++r)); do
  for ((k = 0; k < ${#kinds[@]}; ++k)); do
    run_once "${kinds[$(((k + r) % ${#kinds[@]}))]}"
  done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "Converting $sets sets (median of $runs runs, alternated)"
durable=$(printf '%s\n' ${times[durable]} | median)
printf '%-28s %10s %15s %10s %9s %13s %15s\n' way ms range sets/s speed-up per_job "/durable copy"
one=""
for j in "${jobs[@]}"; do
  ms=$(printf '%s\n' ${times[$j]} | median)
  [[ -z "$one" ]] && one=$ms
  awk -v j="$j" -v ms="$ms" -v one="$one" -v n="$sets" -v range="$(range "$j")" -v d="$durable" 'BEGIN {
    printf "%-28s %10d %15s %10.1f %8.2fx %12.2fx %15.2f\n", "convert --batch --jobs " j, ms, range,
      n / (ms / 1000), one / ms, one / ms / j, (d > 0 ? ms / d : 0) }'
done
if ((loop)); then
  ms=$(printf '%s\n' ${times[loop]} | median)
  awk -v ms="$ms" -v one="$one" -v n="$sets" -v range="$(range loop)" -v d="$durable" 'BEGIN {
    printf "%-28s %10d %15s %10.1f %8.2fx %13s %15.2f\n", "shell loop of convert --set", ms, range,
      n / (ms / 1000), one / ms, "", (d > 0 ? ms / d : 0) }'
fi
awk -v ms="$durable" -v n="$sets" -v range="$(range durable)" 'BEGIN {
  printf "%-28s %10d %15s %10.1f %9s %13s %15.2f\n", "durable copy (cp -r, sync)", ms, range,
    n / (ms / 1000), "", "", 1 }'
