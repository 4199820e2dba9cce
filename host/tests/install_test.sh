#!/usr/bin/env bash
# Installs the desktop program into a throwaway prefix (with a space in it), checks the
# desktop entry and metainfo with their validators, then starts it the way a launcher does
# (gtk-launch) under its own Xvfb and waits for the window whose WM_CLASS is the entry's
# StartupWMClass. Never touches the build tree's executable.
set -euo pipefail
build="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/rotaly-install-XXXXXX")"
cleanup() {
  for _ in 1 2 3 4 5; do rm -rf "$scratch" 2>/dev/null && return 0; sleep 1; done
}
trap cleanup EXIT
prefix="$scratch/pre fix"
cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null

entry="$prefix/share/applications/com.rotaly.scheduling.desktop"
for file in "$prefix/bin/rotaly-scheduling" "$entry" \
            "$prefix/share/metainfo/com.rotaly.scheduling.metainfo.xml" \
            "$prefix/share/icons/hicolor/scalable/apps/com.rotaly.scheduling.svg"; do
  [ -f "$file" ] || { echo "not installed: $file"; exit 1; }
done
for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/com.rotaly.scheduling.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || { echo "icon $icon: $(file "$icon")"; exit 1; }
done
desktop-file-validate "$entry"
appstreamcli validate --no-net "$prefix/share/metainfo/com.rotaly.scheduling.metainfo.xml"

exec_line="$(grep '^Exec=' "$entry")"
[ "$exec_line" = "Exec=\"$prefix/bin/rotaly-scheduling\"" ] || { echo "wrong $exec_line"; exit 1; }
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ -n "$wm_class" ] || { echo "no StartupWMClass"; exit 1; }

mkdir -m 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
       XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
       XDG_RUNTIME_DIR="$scratch/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
       WEBKIT_DISABLE_COMPOSITING_MODE=1 WM_CLASS_WANTED="$wm_class" SCRATCH="$scratch"
mkdir -p "$HOME"
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c '
  set -euo pipefail
  gtk-launch com.rotaly.scheduling
  for _ in $(seq 1 150); do
    for window in $(xwininfo -root -children 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) .*/\1/p"); do
      class="$(xprop -id "$window" WM_CLASS 2>/dev/null || true)"
      case "$class" in
        *"\"$WM_CLASS_WANTED\""*)
          pid="$(xprop -id "$window" _NET_WM_PID | sed -n "s/.* = //p")"
          echo "window $window: $class (pid $pid)"
          [ -n "$pid" ] && kill "$pid"
          exit 0 ;;
      esac
    done
    sleep 0.2
  done
  echo "no window with WM_CLASS $WM_CLASS_WANTED appeared"
  xwininfo -root -tree | head -40
  exit 1
'
