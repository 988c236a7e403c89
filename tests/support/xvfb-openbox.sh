#!/bin/sh
# Runs a test program on a screen of its own: an Xvfb of 1024x768 under openbox, so windows get a real
# window manager's frame. The display is the first free one from TARVONA_TEST_DISPLAY (default 100).
set -u
n=${TARVONA_TEST_DISPLAY:-100}
ultimo=$((n + 99))
xvfb=
while [ "$n" -le "$ultimo" ]; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        i=0
        while [ $i -lt 100 ] && kill -0 "$xvfb" 2>/dev/null && ! xdpyinfo -display ":$n" >/dev/null 2>&1; do
            sleep 0.1
            i=$((i + 1))
        done
        if kill -0 "$xvfb" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1; then
            break
        fi
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
        xvfb=
    fi
    n=$((n + 1))
done
if [ -z "$xvfb" ]; then
    echo "Xvfb could not start on any display from ${TARVONA_TEST_DISPLAY:-100}" >&2
    exit 1
fi
export DISPLAY=":$n"
openbox >/dev/null 2>&1 &
wm=$!
# openbox is managing once it has named itself on the root window.
i=0
while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
    i=$((i + 1))
done
QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
exit $rc
