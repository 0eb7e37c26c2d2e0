#!/bin/sh
# The demo's sample system in a directory whose path is longer than any directory setting (47 characters): the
# stored settings are relative to the system directory, so the toss works wherever the clone lies.
set -eu
make_system=$1
tosser=$2
top=$(mktemp -d /tmp/tolvo-demo-XXXXXX)
trap 'rm -rf "$top"' EXIT
dir=$top/$(printf 'x%.0s' $(seq 1 100))/clone/demo-system
[ ${#dir} -ge 120 ] || { echo "path too short: $dir"; exit 1; }
"$make_system" create "$dir" >/dev/null
cd /
status=0
TOLVO=$dir/ "$tosser" Toss >"$top/toss.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$top/toss.txt"; echo "Toss exited with $status"; exit 1; }
grep -q "^Processing " "$top/toss.txt" || { cat "$top/toss.txt"; echo "nothing tossed"; exit 1; }
ls "$dir"/outbound/*.flo >/dev/null 2>&1 || { echo "no flow file for the links"; exit 1; }
grep -q "^[#^]/" "$dir"/outbound/*.flo || { echo "flow file lines are not absolute"; exit 1; }
echo "demo system at a ${#dir}-character path tossed"
