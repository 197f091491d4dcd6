#!/usr/bin/env bash
# The Wine environment of one test run: a fresh prefix and an Xvfb display, made by `setup`,
# used by `run` for every test program and removed by `cleanup`.
#   wine_env.sh setup   STATE_DIR
#   wine_env.sh run     STATE_DIR PROGRAM.exe [ARGS...]
#   wine_env.sh cleanup STATE_DIR
# RUNTIME_PATH (Windows paths separated by ';') says where programs find their DLLs.
set -euo pipefail
action=$1
state=$2
shift 2
prefix=$state/prefix

common_env() {
  export WINEPREFIX=$prefix
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts: nothing here uses .NET or the built-in browser.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

case $action in
  setup)
    if [ -f "$state/env" ]; then "$0" cleanup "$state" || true; fi
    rm -rf "$state"
    mkdir -p "$state"
    # A display number nobody uses, on a server that does not reset when its last client leaves
    # (a suite starting just as another ends would be dropped during the reset).
    display=""
    for n in $(seq 90 150); do
      if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
    done
    [ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
    Xvfb :$display -screen 0 2560x1440x24 -nolisten tcp -noreset >"$state/xvfb.log" 2>&1 &
    echo "DISPLAY=:$display" >"$state/env"
    echo "XVFB_PID=$!" >>"$state/env"
    for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
    export DISPLAY=:$display
    common_env
    wineboot -i >"$state/wineboot.log" 2>&1
    wineserver -w
    echo "Wine prefix ready in $prefix on display :$display"
    ;;
  run)
    # shellcheck disable=SC1091
    source "$state/env"
    export DISPLAY
    common_env
    export WINEPATH=${RUNTIME_PATH:-}
    exec wine "$@"
    ;;
  cleanup)
    if [ -f "$state/env" ]; then
      # shellcheck disable=SC1091
      source "$state/env"
      common_env
      wineserver -k 2>/dev/null || true
      kill "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$prefix"
    ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
