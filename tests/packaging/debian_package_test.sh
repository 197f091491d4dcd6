#!/usr/bin/env bash
# The Debian package, end to end: built by CPack from this build tree, checked by lintian and
# desktop-file-validate, installed by dpkg into a throwaway root, started under Xvfb (its window
# seen, its WM_CLASS the desktop entry's StartupWMClass), removed, and nothing of it left.
#   debian_package_test.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-deb.XXXXXX")
xvfb_pid="" app_pid="" site_pid=""
cleanup() {
  for pid in $app_pid $xvfb_pid $site_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out/cpack" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
deb=$(ls "$out"/cpack/veltrin-delivery_*_amd64.deb)
[ "$(basename "$deb")" = "veltrin-delivery_1.2.0.3_amd64.deb" ] || fail "package named $(basename "$deb")"

# The control fields; Depends worked out from the libraries, plus the font packages.
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends | tee "$out/control.txt"
[ "$(dpkg-deb -f "$deb" Version)" = "1.2.0.3" ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libgtk-3-0 libwebkit2gtk-4.1-0 libcairo2 libpango-1.0-0 fonts-roboto-unhinted \
              fonts-material-design-icons-iconfont fonts-dejavu-core; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$needed" || fail "Depends lacks $needed: $depends"
done

# lintian: no errors (warnings are listed in the log).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || { cat "$out/lintian.txt"; fail "lintian"; }
cat "$out/lintian.txt"

# A throwaway root with its own dpkg database.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$root/usr/share"
touch "$admin/status"
# The package links its fonts into the system's font packages: the throwaway root sees those.
ln -s /usr/share/fonts "$root/usr/share/fonts"
# CPack's maintainer scripts only run ldconfig: run outside the throwaway root, which has no shell.
dpkg_root() {
  dpkg --instdir="$root" --admindir="$admin" --log=/dev/null --force-not-root --force-depends \
    --force-script-chrootless "$@"
}
dpkg_root -i "$deb" >"$out/install.log" 2>&1 || { cat "$out/install.log"; fail "dpkg -i"; }

lib=$root/usr/lib/veltrin-delivery
for f in usr/bin/veltrin-delivery usr/lib/veltrin-delivery/veltrin_delivery_app usr/lib/veltrin-delivery/libveltrin_engine.so \
         usr/lib/veltrin-delivery/data/app.so usr/lib/veltrin-delivery/data/engine_assets/assets/icons/desktop_logo.png \
         usr/lib/veltrin-delivery/data/engine_assets/fonts/Roboto-Regular.ttf \
         usr/lib/veltrin-delivery/data/engine_assets/fonts/MaterialIcons-Regular.ttf \
         usr/share/applications/veltrin-delivery.desktop usr/share/icons/hicolor/256x256/apps/veltrin-delivery.png \
         usr/share/icons/hicolor/16x16/apps/veltrin-delivery.png usr/share/doc/veltrin-delivery/copyright; do
  [ -e "$root/$f" ] || fail "$f not installed (or a dangling link)"
done
for plugin in screen_info url_launcher web_view window_manager; do
  [ -e "$lib/libveltrin_${plugin}_plugin.so" ] || fail "plug-in $plugin not installed"
done
desktop=$root/usr/share/applications/veltrin-delivery.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
[ "$(identify -format %wx%h "$root/usr/share/icons/hicolor/48x48/apps/veltrin-delivery.png")" = 48x48 ] || fail "icon size"
file -L "$lib/veltrin_delivery_app" | grep -q "stripped" && ! file -L "$lib/veltrin_delivery_app" | grep -q "not stripped" \
  || fail "the executable is not stripped"

# The installed program takes the administrator's policy from /etc without being rebuilt: its
# home address becomes a page of a loopback server here. The policy is put into a copy of /etc
# that only the program started here sees (a mount namespace of its own): the tests that run
# alongside, and the machine, keep the real /etc.
policy_home=""
etc=$work/etc
# A command, not a function: started in the background, its process id is the program's own.
with_policy=(unshare --mount --propagation private sh -c 'mount --bind "$0" /etc && exec "$@"' "$etc")
# A machine where the test may not mount (no root, or a container without the right) skips it.
if [ "$(id -u)" -eq 0 ] && cp -a /etc "$etc" && "${with_policy[@]}" true 2>/dev/null; then
  rm -rf "$etc/veltrin-delivery"
  mkdir -m 755 "$etc/veltrin-delivery"
  mkdir -p "$work/site"
  echo '<!doctype html><title>Policy home</title>' >"$work/site/policy-home.html"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >"$out/site.log" 2>&1 &
  site_pid=$!
  policy_home="http://127.0.0.1:$port/policy-home.html"
  printf '{"HomeUrl": "%s", "DefaultZoom": 1.25}\n' "$policy_home" >"$etc/veltrin-delivery/policy.json"
  chmod 644 "$etc/veltrin-delivery/policy.json"
  shown=$("${with_policy[@]}" "$root/usr/bin/veltrin-delivery" --show-policy 2>&1) || fail "--show-policy: $shown"
  echo "$shown"
  grep -qxF "HomeUrl: $policy_home (/etc/veltrin-delivery/policy.json)" <<<"$shown" \
    || fail "the policy's home address is not in effect"
  grep -qxF "DefaultZoom: 1.25 (/etc/veltrin-delivery/policy.json)" <<<"$shown" || fail "the policy's zoom is not in effect"
else
  echo "SKIP: the policy check needs root and a mount namespace of its own"
fi

# Started by its command under Xvfb: the window comes up and carries the desktop entry's class.
# Xvfb picks a free display itself (-displayfd), so tests started at the same time never share one.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
  display=$(cat "$work/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$out/xvfb.log"; fail "Xvfb did not start"; }
  sleep 0.1
done
[ -n "$display" ] || fail "Xvfb gave no display"
export DISPLAY=":$display"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
# The test build is sanitized: a memory error still fails the start, but the toolkit's and the web
# engine's allocations kept for the life of the process are not reported as leaks at its exit.
launch=()
[ -n "$policy_home" ] && launch=("${with_policy[@]}")
HOME=$work/home XDG_RUNTIME_DIR=$work/run ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "${launch[@]}" "$root/usr/bin/veltrin-delivery" >"$out/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Veltrin Delivery$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$app_pid" 2>/dev/null; then
    cat "$out/app.log"
    code=0
    wait "$app_pid" || code=$?
    fail "the program ended (exit code $code) before showing its window"
  fi
  sleep 0.1
done
[ -n "$window" ] || { cat "$out/app.log"; fail "no window"; }
sleep 2
if [ -n "$policy_home" ]; then
  for _ in $(seq 200); do grep -q "GET /policy-home.html" "$out/site.log" && break; sleep 0.1; done
fi
import -window root "$out/installed-window.png"
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$wm_class" = "WM_CLASS(STRING) = \"$startup_class\", \"$startup_class\"" ] || fail "WM_CLASS $wm_class, desktop entry $startup_class"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status after closing"

if [ -n "$policy_home" ]; then
  grep -q "GET /policy-home.html" "$out/site.log" || { cat "$out/site.log"; fail "the policy's home address was not loaded"; }
  # The same file made writable by others is refused.
  chmod 666 "$etc/veltrin-delivery/policy.json"
  refused=$("${with_policy[@]}" "$root/usr/bin/veltrin-delivery" --show-policy 2>&1) && fail "a policy writable by others was used"
  grep -qF "can be changed by users other than the administrator" <<<"$refused" || fail "no refusal: $refused"
fi

# Removed: nothing of it left but dpkg's own database and what the test put there.
dpkg_root --purge veltrin-delivery >"$out/remove.log" 2>&1 || { cat "$out/remove.log"; fail "dpkg --purge"; }
rm "$root/usr/share/fonts"
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "left behind after removal: $left"
[ ! -e "$root/usr/lib/veltrin-delivery" ] || fail "/usr/lib/veltrin-delivery left behind"
! ls "$admin/info" | grep -q veltrin-delivery || fail "dpkg still lists files of the package"
echo "PASS: $(basename "$deb") built, installed, started and removed"
