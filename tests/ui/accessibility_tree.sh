#!/usr/bin/env bash
# Runs accessibility_tree.py against the window program under its own session bus
# (which starts the accessibility bus), in a Chinese session, on the display given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib.sh"
ensure_packages dbus at-spi2-core python3-gi gir1.2-atspi-2.0 xdotool
ensure_locale zh_CN.UTF-8
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 LANGUAGE=zh_CN
# Debian's interpreter, which has the bindings (python3 on PATH may be another).
exec dbus-run-session -- /usr/bin/python3 "$here/accessibility_tree.py" "$1"
