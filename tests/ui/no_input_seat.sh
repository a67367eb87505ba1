#!/bin/sh
# Starts the window program on a Wayland display without an input seat, which
# QUILLMARK_SEATLESS_WAYLAND_DISPLAY names (scripts/test-wayland starts one): the
# program says so on standard error and ends with status 1, rather than crashing
# inside the toolkit. Skipped (77) where no such display is given.
program=$1
if [ -z "${QUILLMARK_SEATLESS_WAYLAND_DISPLAY:-}" ]; then
  echo "skipped: no Wayland display without a seat (QUILLMARK_SEATLESS_WAYLAND_DISPLAY) is given"
  exit 77
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
WAYLAND_DISPLAY=$QUILLMARK_SEATLESS_WAYLAND_DISPLAY GDK_BACKEND=wayland timeout 60 "$program" "${TMPDIR:-/tmp}" \
  2>"$errors" || status=$?
if [ "$status" -ne 1 ] || ! grep -F "Quillmark 无法打开它的窗口" "$errors" >/dev/null; then
  echo "expected status 1 and the message on standard error; got status $status, standard error:"
  cat "$errors"
  exit 1
fi
echo "no input seat: status 1 and the message"
