#!/usr/bin/env bash
# The whole conversion at two sizes: makes the sample set with the built mkdataset at
# --scale 250 and 2500 (ten times larger in every group), runs the built convert on a
# fresh copy of each in stream mode (the keys "ACME", Enter, "y", "y"), timed with
# /usr/bin/time -v for its peak memory, and prints a table next to the time to copy the
# same files with cp.
#
#   bench/run_scale.sh [BUILD_DIR]      (default: build)
#   RUNS=5 SCALES="100 1000" bench/run_scale.sh build-speed
#
# Each time is the median of RUNS runs (default 3); the peak memory is the largest seen.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-3}
read -r -a scales <<<"${SCALES:-250 2500}"
for tool in mkdataset convert orvdump; do
  [[ -x "$build/$tool" ]] || { echo "run_scale.sh: $build/$tool is not built" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "run_scale.sh: /usr/bin/time is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'ACME\nyy' >"$work/keys"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The data records of one old file of the set, from orvdump's summary heading.
records() {
  awk -v f="ACME.$2" '$1 == f { for (i = 1; i <= NF; ++i) if ($i == "data") print $(i - 1) }' "$1"
}

declare -A run_ms copy_ms peak_kb bytes
header=$(printf '%-6s %8s %7s %7s %7s %9s %9s %6s %9s %8s %8s %6s %8s' \
  scale G/L A/P A/R vendors customers employees pays old_MB copy_ms run_ms ratio peak_KB)
rows=()
for s in "${scales[@]}"; do
  set_dir="$work/set$s"
  "$build/mkdataset" "$set_dir" --scale "$s" >/dev/null
  "$build/orvdump" --summary "$set_dir" ACME >"$work/summary$s"
  bytes[$s]=$(du -sb "$set_dir" | awk '{ print $1 }')

  times=()
  for ((r = 0; r < runs; ++r)); do
    rm -rf "$work/copy"
    t0=$(now_ms)
    cp -r "$set_dir" "$work/copy"
    times+=($(($(now_ms) - t0)))
  done
  copy_ms[$s]=$(printf '%s\n' "${times[@]}" | median)

  times=()
  peak=0
  for ((r = 0; r < runs; ++r)); do
    rm -rf "$work/run"
    cp -r "$set_dir" "$work/run"
    t0=$(now_ms)
    (cd "$work/run" && /usr/bin/time -v "$build/convert" <"$work/keys" >/dev/null 2>"$work/time.txt")
    times+=($(($(now_ms) - t0)))
    kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
    ((kb > peak)) && peak=$kb
  done
  run_ms[$s]=$(printf '%s\n' "${times[@]}" | median)
  peak_kb[$s]=$peak

  sum="$work/summary$s"
  rows+=("$(printf '%-6s %8s %7s %7s %7s %9s %9s %6s %9.1f %8s %8s %6.1f %8s' "$s" \
    "$(records "$sum" GLT)" "$(records "$sum" APT)" "$(records "$sum" ART)" \
    "$(records "$sum" APV)" "$(records "$sum" CUS)" "$(records "$sum" EMP)" "$(records "$sum" PRT)" \
    "$(awk -v b="${bytes[$s]}" 'BEGIN { print b / 1e6 }')" "${copy_ms[$s]}" "${run_ms[$s]}" \
    "$(awk -v r="${run_ms[$s]}" -v c="${copy_ms[$s]}" 'BEGIN { print (c > 0) ? r / c : 0 }')" \
    "${peak_kb[$s]}")")
done

echo "Whole conversion in stream mode (median of $runs runs; old files of the set, copied with cp)"
echo "$header"
printf '%s\n' "${rows[@]}"
if ((${#scales[@]} >= 2)); then
  first=${scales[0]} last=${scales[-1]}
  awk -v a="${run_ms[$first]}" -v b="${run_ms[$last]}" -v x="${bytes[$first]}" -v y="${bytes[$last]}" \
    -v s="$first" -v t="$last" 'BEGIN {
      printf "Growth from --scale %s to %s: data %.1fx, run time %.1fx\n", s, t, y / x, b / a }'
fi
