#!/bin/sh
# Shows one reminder through a real notification daemon on a private bus and display, and
# prints the Notify call as the bus carried it. Run it under dbus-run-session:
#   dbus-run-session -- sh fire_under_dunst.sh EXE DATA_DIR WORK_DIR fire ID
#   dbus-run-session -- sh fire_under_dunst.sh EXE DATA_DIR WORK_DIR daemon
exe=$1 data=$2 work=$3
shift 3
pids=""
cleanup() { for p in $pids; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
i=0
while [ ! -s "$work/display" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 3; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

dbus-monitor "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" >"$work/monitor.txt" 2>&1 &
pids="$pids $!"
printf '[global]\n    font = DejaVu Sans 10\n' >"$work/dunstrc"
dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
pids="$pids $!"
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true; do
  i=$((i+1)); [ $i -lt 50 ] || { echo "dunst did not take the notification service"; cat "$work/dunst.log"; exit 3; }
  sleep 0.1
done

"$exe" reminders "$@" --data-dir "$data" 2>&1
rc=$?
sleep 0.3
echo "exit $rc"
echo "--- bus"
cat "$work/monitor.txt"
