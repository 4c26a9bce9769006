#!/usr/bin/env bash
# The layers' check on its fixture: it must fail, naming the two lines of planted.cpp
# that reach the host, and nothing of clean.cpp.
# Usage: layer_check_test.sh CHECK FIXTURE
out="$("$1" "$2")"
rc=$?
echo "$out"
[ "$rc" -eq 1 ] || { echo "expected status 1, got $rc"; exit 1; }
for want in 'common/planted.cpp:2: ' 'common/planted.cpp:8: '; do
  grep -q "^$want" <<<"$out" || { echo "not named: $want"; exit 1; }
done
[ "$(grep -c '^common/planted.cpp:' <<<"$out")" -eq 2 ] || { echo "more than the two lines"; exit 1; }
if grep -q 'clean.cpp' <<<"$out"; then echo "clean.cpp named"; exit 1; fi
exit 0
