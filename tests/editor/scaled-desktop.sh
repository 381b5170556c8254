#!/bin/sh
# Runs a program on an X server of its own, large enough for the editor at 200 % of
# a desktop scaled 200 %, with an XSETTINGS daemon (xsettingsd) that starts at 100 %.
# The program changes the desktop's scale as a desktop does: it rewrites the file
# $ORVANE_XSETTINGS_CONF and sends the daemon ($ORVANE_XSETTINGS_PID) SIGHUP.
set -eu

if [ "${1:-}" != --inside ]; then
    command -v xsettingsd >/dev/null || { echo "xsettingsd is missing (scripts/setup installs it)" >&2; exit 1; }
    exec xvfb-run -a -s "-screen 0 2600x1500x24" sh "$0" --inside "$@"
fi
shift

dir="$(mktemp -d)"
conf="$dir/xsettingsd.conf"
printf 'Gdk/WindowScalingFactor 1\nXft/DPI 98304\n' > "$conf"
xsettingsd -c "$conf" 2> "$dir/log" &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; rm -rf "$dir"' EXIT

# The daemon says when it owns the settings selection; a program that starts
# before that never sees the settings.
tries=0
until grep -q "Took ownership" "$dir/log" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "xsettingsd did not start:" >&2; cat "$dir/log" >&2; exit 1; }
    sleep 0.05
done

status=0
ORVANE_XSETTINGS_CONF="$conf" ORVANE_XSETTINGS_PID="$daemon" "$@" || status=$?
exit "$status"
