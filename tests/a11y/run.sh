#!/usr/bin/env bash
# The AT-SPI test in a D-Bus session bus of its own; the accessibility bus is started on demand
# by D-Bus activation when the application or the test first asks for it.
set -euo pipefail
# Debian's interpreter: the AT-SPI client comes from a Debian package.
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_test.py" "$@"
