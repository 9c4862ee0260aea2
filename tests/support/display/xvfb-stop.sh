#!/bin/sh
# The display fixture's clean-up: stops the server of the state file by its
# process id (only when that process is still an Xvfb) and removes the file.
state="$1"
[ -f "$state" ] || exit 0
pid=$(cut -d' ' -f1 "$state")
rm -f "$state"
case "$pid" in ''|*[!0-9]*) exit 0 ;; esac
if [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "Xvfb" ]; then
    kill "$pid" 2>/dev/null
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -9 "$pid" 2>/dev/null
fi
exit 0
