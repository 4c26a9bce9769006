#!/usr/bin/env bash
# The whole conversion at several sizes, next to what it can never beat: makes the sample
# set with the built mkdataset at each --scale (default 250, 2500 and 10000), and then,
# RUNS times (default 5) in turn, copies the set with cp -r, makes a durable copy of it
# (cp -r, then sync of the copied files and their folder), runs the built convert on a
# fresh copy in stream mode (the keys "ACME", Enter, "y", "y") under /usr/bin/time -v
# for its peak memory, and runs it once more under strace, which notes only the few
# calls that mark the phases of the run (lock, renames, deletes, flushes, the report's
# threads), so that its other calls cost nothing extra. Once per size it counts the
# system calls of a whole run (strace -c -f). Each round also times the floor of a
# conversion: every old byte read (cat to /dev/null) and every byte of the new files the
# run leaves written (cp -r of a converted copy, its backup folder left out), each new file
# and the folder flushed (sync), which no run that reads the set and leaves its new files
# on the disk can beat.
#
#   bench/run_scale.sh [BUILD_DIR...]      (default: build)
#   RUNS=7 SCALES="2500" bench/run_scale.sh build-before build-after
#
# With several build directories their runs take turns as well, so that a change can be
# measured against the build before it in one sitting.
#
# Prints, per size, the medians of the alternated runs: the whole run next to the copy, the
# durable copy and the floor, the ratios, the peak memory and the system calls per old
# record; then
# the phases of the run (median of the traced runs): the backup, the converters before
# the payroll transactions, the payroll transactions, the flush of the new files before
# the old ones are deleted, the end of the run, the second flush, the reconciliation
# report, and the rest (start to the lock, the state and the exit). A phase whose marks
# are not found shows "-".
set -euo pipefail

builds=() names=()
for b in "${@:-build}"; do builds+=("$(cd "$b" && pwd)") && names+=("$b"); done
build=${builds[0]}  # makes and reads the sample sets
runs=${RUNS:-5}
read -r -a scales <<<"${SCALES:-250 2500 10000}"
for b in "${builds[@]}"; do
  for tool in mkdataset convert orvdump; do
    [[ -x "$b/$tool" ]] || { echo "run_scale.sh: $b/$tool is not built" >&2; exit 2; }
  done
done
for tool in /usr/bin/time strace; do
  command -v "$tool" >/dev/null || { echo "run_scale.sh: $tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'ACME\nyy' >"$work/keys"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The data records of one old file of the set, from orvdump's summary.
records() {
  awk -v f="ACME.$2" '$1 == f { for (i = 1; i <= NF; ++i) if ($i == "data") print $(i - 1) }' "$1"
}
fresh() { rm -rf "$2" && cp -r "$1" "$2" && sync; }

# The phases of one traced run, in ms, as "name=value" words, from strace -f -ttt -y.
phases() {
  awk '
    { t = $2; call = $3; sub(/\(.*/, "", call) }
    !first { first = t }
    !lock && call == "flock" { lock = t }
    lock && !cnf && call == "rename" && /\.CNF"/ { cnf = t }
    cnf && !prt && call == "rename" && /\.PRT"/ { prt = t }
    prt && !flush1 && call == "fsync" && !/orv-backup/ { flush1 = t }
    flush1 && !endrun && call == "unlink" { endrun = t }
    endrun && !flush2 && call == "fsync" { flush2 = t }
    flush2 && !report && (call == "clone" || call == "clone3") { report = t }
    report && !state && call == "rename" && /\.state\.new/ { state = t }
    call == "exit_group" { done = t }
    END {
      ms = "%.0f"
      split("backup:lock:cnf converters:cnf:prt payroll:prt:flush1 flush:flush1:endrun end:endrun:flush2 flush2:flush2:report report:report:state", ps, " ")
      v["lock"] = lock; v["cnf"] = cnf; v["prt"] = prt; v["flush1"] = flush1; v["endrun"] = endrun
      v["flush2"] = flush2; v["report"] = report; v["state"] = state
      for (i = 1; i in ps; ++i) {
        split(ps[i], p, ":")
        if (v[p[2]] && v[p[3]]) printf "%s=" ms " ", p[1], 1000 * (v[p[3]] - v[p[2]])
      }
      if (lock && state && done) printf "rest=" ms " ", 1000 * ((lock - first) + (done - state))
      if (done) printf "whole=" ms, 1000 * (done - first)
      print ""
    }' "$1"
}
phase_names=(backup converters payroll flush end flush2 report rest whole)

declare -A cp_ms dur_ms floor_ms run_ms peak_kb calls recs bytes ph
for s in "${scales[@]}"; do
  set_dir="$work/set$s"
  "$build/mkdataset" "$set_dir" --scale "$s" >/dev/null
  "$build/orvdump" --summary "$set_dir" ACME >"$work/summary$s"
  bytes[$s]=$(du -sb "$set_dir" | awk '{ print $1 }')
  recs[$s]=$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "data" && $(i + 1) ~ /^record/) n += $(i - 1) } END { print n }' "$work/summary$s")

  # The new files the run leaves, for the floor: one conversion of a copy, the backup folder
  # taken out of it.
  fresh "$set_dir" "$work/converted"
  (cd "$work/converted" && "$build/convert" <"$work/keys" >/dev/null 2>&1) ||
    { echo "run_scale.sh: the conversion of the set at --scale $s failed" >&2; exit 1; }
  rm -rf "$work/converted"/*.orv-backup

  cps=() durs=() floors=()
  for ((i = 0; i < ${#builds[@]}; ++i)); do : >"$work/times$s.$i" && : >"$work/phases$s.$i" && peak_kb[$s,$i]=0; done
  for ((r = 0; r < runs; ++r)); do
    rm -rf "$work/copy" && sync
    t0=$(now_ms) && cp -r "$set_dir" "$work/copy" && cps+=($(($(now_ms) - t0)))
    rm -rf "$work/copy" && sync
    t0=$(now_ms) && cp -r "$set_dir" "$work/copy" && sync "$work/copy"/* "$work/copy" && durs+=($(($(now_ms) - t0)))
    rm -rf "$work/copy" && sync
    t0=$(now_ms) && cat "$set_dir"/* >/dev/null && cp -r "$work/converted" "$work/copy" &&
      sync "$work/copy"/* "$work/copy" && floors+=($(($(now_ms) - t0)))
    rm -rf "$work/copy"

    for ((i = 0; i < ${#builds[@]}; ++i)); do
      b=${builds[$i]}
      fresh "$set_dir" "$work/run"
      t0=$(now_ms)
      (cd "$work/run" && /usr/bin/time -v "$b/convert" <"$work/keys" >/dev/null 2>"$work/time.txt")
      echo $(($(now_ms) - t0)) >>"$work/times$s.$i"
      kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
      ((kb > peak_kb[$s,$i])) && peak_kb[$s,$i]=$kb

      fresh "$set_dir" "$work/run"
      (cd "$work/run" && strace -f --seccomp-bpf -ttt -y -o "$work/trace" \
        -e trace=flock,rename,unlink,fsync,clone,clone3,exit_group "$b/convert" <"$work/keys" >/dev/null 2>&1)
      phases "$work/trace" >>"$work/phases$s.$i"
    done
  done
  cp_ms[$s]=$(printf '%s\n' "${cps[@]}" | median)
  dur_ms[$s]=$(printf '%s\n' "${durs[@]}" | median)
  floor_ms[$s]=$(printf '%s\n' "${floors[@]}" | median)
  for ((i = 0; i < ${#builds[@]}; ++i)); do
    run_ms[$s,$i]=$(median <"$work/times$s.$i")
    for p in "${phase_names[@]}"; do
      ph[$s,$i,$p]=$(tr ' ' '\n' <"$work/phases$s.$i" | awk -F= -v p="$p" '$1 == p { print $2 }' | median)
    done
    fresh "$set_dir" "$work/run"
    (cd "$work/run" && strace -c -f -o "$work/calls" "${builds[$i]}/convert" <"$work/keys" >/dev/null 2>&1)
    calls[$s,$i]=$(awk '$NF == "total" { print $4 }' "$work/calls")
  done
done

row() {
  printf '|'
  printf ' %s |' "$@"
  echo
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
echo "Whole conversion in stream mode, median of $runs alternated runs (times in ms)"
name_of() { ((${#builds[@]} > 1)) && echo " ${names[$1]}"; }
row scale "old records" "old MB" "cp -r" "durable copy" "floor" "run" "run / cp -r" \
  "run / durable copy" "run / floor" "peak memory KB" "system calls" "calls per record"
for s in "${scales[@]}"; do
  for ((i = 0; i < ${#builds[@]}; ++i)); do
    row "$s$(name_of $i)" "${recs[$s]}" "$(awk -v b="${bytes[$s]}" 'BEGIN { printf "%.1f", b / 1e6 }')" \
      "${cp_ms[$s]}" "${dur_ms[$s]}" "${floor_ms[$s]}" "${run_ms[$s,$i]}" \
      "$(ratio "${run_ms[$s,$i]}" "${cp_ms[$s]}")" "$(ratio "${run_ms[$s,$i]}" "${dur_ms[$s]}")" \
      "$(ratio "${run_ms[$s,$i]}" "${floor_ms[$s]}")" "${peak_kb[$s,$i]}" "${calls[$s,$i]}" \
      "$(awk -v c="${calls[$s,$i]}" -v r="${recs[$s]}" 'BEGIN { printf "%.2f", c / r }')"
  done
done
echo
echo "Phases of the run under strace (noting only the marks), median of $runs runs (ms)"
row scale "${phase_names[@]}"
for s in "${scales[@]}"; do
  for ((i = 0; i < ${#builds[@]}; ++i)); do
    values=()
    for p in "${phase_names[@]}"; do values+=("${ph[$s,$i,$p]}"); done
    row "$s$(name_of $i)" "${values[@]}"
  done
done
