#!/bin/sh
# The display fixture's set-up: starts one Xvfb on a free display number
# (Xvfb picks it and writes it to descriptor 3 once it is ready) and writes
# "<pid> :<number>" to the state file. It always succeeds: without Xvfb, or
# when the server does not come up, the state file is missing and every
# test that needs the display skips.
state="$1"
rm -f "$state" "$state.number"
mkdir -p "$(dirname "$state")"
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "display fixture: no Xvfb, display tests skip"
    exit 0
fi
# Nothing of the server's may hold this script's output open: ctest waits for it.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$state.number" </dev/null >/dev/null 2>&1 &
pid=$!
tries=0
while [ $tries -lt 100 ]; do
    number=$(cat "$state.number" 2>/dev/null | tr -dc '0-9')
    if [ -n "$number" ]; then
        echo "$pid :$number" > "$state"
        rm -f "$state.number"
        echo "display fixture: Xvfb $pid on :$number"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
    tries=$((tries + 1))
done
kill "$pid" 2>/dev/null
rm -f "$state.number"
echo "display fixture: Xvfb did not start, display tests skip"
exit 0
