#!/usr/bin/env bash
# The kill test at a larger count than CI runs: the built convert killed (SIGKILL, or
# now and then SIGTERM or SIGHUP) at random moments of a run on a sample set, the retry
# killed too in one case of three, then retried to its end; every time, the set must end
# exactly as a clean run leaves it.
#
#   bench/kill_test.sh [BUILD_DIR] [SCALE] [COUNT]     (default: build 500 200)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scale=${2:-500}
count=${3:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/mkdataset" "$work/old" ACME --scale "$scale" >/dev/null
printf 'ACME\n' >"$work/keys"
cp -r "$work/old" "$work/clean"
start=$(date +%s%N)
(cd "$work/clean" && printf 'ACME\n' | "$build/convert" >/dev/null)
took_us=$(( ($(date +%s%N) - start) / 1000 ))
echo "clean run at --scale $scale: $took_us us"

# The files a run leaves at the top of its directory, with their checksums.
top() { (cd "$1" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum); }
want=$(top "$work/clean")

kill_after() {  # DIR MICROSECONDS SIGNAL
  (cd "$1" && exec "$build/convert" <"$work/keys" >/dev/null 2>&1) &
  local pid=$!
  sleep "$(printf '0.%06d' "$2")"
  kill -s "$3" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

bad=0
for ((i = 1; i <= count; i++)); do
  d="$work/run"
  rm -rf "$d"
  cp -r "$work/old" "$d"
  at=$(( RANDOM * 32768 + RANDOM ))
  at=$(( at % (took_us * 11 / 10 + 1) ))
  case $((i % 10)) in 3) sig=TERM ;; 7) sig=HUP ;; *) sig=KILL ;; esac
  kill_after "$d" "$at" "$sig"
  if ((i % 3 == 0)); then kill_after "$d" $(( (RANDOM % 100) * took_us / 100 )) KILL; fi
  status=0
  (cd "$d" && "$build/convert" <"$work/keys" >/dev/null 2>&1) || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ] || [ "$(top "$d")" != "$want" ]; then
    echo "run $i: killed ($sig) after $at us: the retry ended with $status and other files"
    bad=$((bad + 1))
  fi
done
echo "kill test: $count runs killed at random moments, $((count / 3)) retries killed too, $bad not as a clean run"
[ "$bad" -eq 0 ]
