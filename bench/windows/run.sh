#!/usr/bin/env bash
# The Windows edition's frame benchmark under Wine, at 100 % and at 200 % (Wine's LogPixels),
# in a Wine prefix and Xvfb display of its own.
#   bench/windows/run.sh [BUILD_DIR] [frames per turn] [turns]
# BUILD_DIR: the windows-cross build (build/windows-cross), with overlay_frame_bench built:
#   cmake --build --preset windows-cross --target overlay_frame_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/windows-cross}" && pwd)
frames=${2:-60}
turns=${3:-5}
bench=$build/bench/windows/overlay_frame_bench.exe
[ -f "$bench" ] || { echo "no $bench: build the target overlay_frame_bench first" >&2; exit 1; }
state=$(mktemp -d /tmp/veltrin-frame-bench.XXXXXX)
env_script=$root/tests/windows/wine_env.sh
trap 'bash "$env_script" cleanup "$state" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
bash "$env_script" setup "$state" >/dev/null
to_windows() { echo "Z:${1//\//\\}"; }
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export RUNTIME_PATH="$(to_windows "$build/bundle");$(to_windows "$gcc_dir");$(to_windows /usr/x86_64-w64-mingw32/lib)"
for dpi in 96 192; do
  bash "$env_script" run "$state" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  bash "$env_script" run "$state" "$bench" "$frames" "$turns"
done
