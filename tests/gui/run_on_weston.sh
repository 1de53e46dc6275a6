#!/usr/bin/env bash
# Runs a window test on a headless Weston compositor with Qt's Wayland platform; skips (77) with the
# reason where Weston cannot start. Any line the platform printed fails the test.
#   run_on_weston.sh TEST-EXECUTABLE
set -uo pipefail
test=$1
skip() {
    echo "SKIP: $*"
    exit 77
}
command -v weston >/dev/null || skip "weston is not installed"
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid"
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 --no-config \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$runtime/wayland-test" ] || ! kill -0 "$weston_pid" 2>/dev/null && break
    sleep 0.05
done
[ -S "$runtime/wayland-test" ] || skip "weston did not start: $(tail -1 "$runtime/weston.log")"

WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$test" 2>"$runtime/stderr"
status=$?
cat "$runtime/stderr" >&2
if grep -Eiq 'qt\.qpa|platform|wayland' "$runtime/stderr"; then
    echo "the platform printed warnings" >&2
    exit 1
fi
exit $status
