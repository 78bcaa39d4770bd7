#!/usr/bin/env bash
# The real program on real X screens: for each configuration it starts Xvfb and the openbox
# window manager, runs `pulmora` with PULMORA_LAYOUT_REPORT, and reads the window's report on
# itself: no caption clipped, no two controls wrongly on each other, the bottoms of the history
# table and of the option slider on the screen when maximized, every control reachable at
# 900 x 600, and the maximized layout the same before and after that.
#
# layout_on_screens.sh PULMORA WORK [WIDTHxHEIGHT:SCALE:PANEL ...]
# PANEL is the height in pixels kept free at the bottom of the screen for a desktop panel.
set -uo pipefail

program=$1
work=$2
shift 2
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(1024x768:1:0 1280x800:1:40 1920x1080:1:0 2560x1440:1:0
                                     1024x768:2:0 1280x800:2:40 1920x1080:2:0 2560x1440:2:0
                                     1920x1080:1.5:0 2560x1440:1.5:0 3840x2160:1:0 3840x2160:2:0)
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "layout_on_screens: $tool is not installed"; exit 1; }
done
mkdir -p "$work"
failed=0

xvfb_pid=
wm_pid=
stop_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  wm_pid= xvfb_pid=
}
trap stop_display EXIT

for config in "${configs[@]}"; do
  IFS=: read -r size scale panel <<<"$config"
  name="${size}-scale${scale}-panel${panel}"
  dir="$work/$name"
  rm -rf "$dir" && mkdir -p "$dir/runtime" && chmod 700 "$dir/runtime"

  # A free display number, chosen by the server itself.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$dir/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$dir/display")"

  # The server accepts clients once the root window can be read.
  for _ in $(seq 300); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done

  # The desktop panel is the window manager's margin: maximized windows keep out of it. The
  # manager is running once it has announced itself on the root window; a busy machine may need
  # a second start.
  sed "s|<bottom>0</bottom>|<bottom>${panel}</bottom>|" /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
  for _ in 1 2 3; do
    openbox --config-file "$dir/rc.xml" >>"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break 2
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    wm_pid=
  done
  if [ -z "$wm_pid" ]; then
    echo "$name: the window manager did not start"
    failed=1
    stop_display
    continue
  fi

  report="$dir/report.txt"
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$dir/runtime" \
    PULMORA_LAYOUT_REPORT="$report" timeout 90 "$program" >"$dir/program.log" 2>&1
  status=$?
  stop_display

  problems=$(grep -c '^problem' "$report" 2>/dev/null)
  verdict="ok"
  if [ $status -ne 0 ] || ! grep -qx end "$report" 2>/dev/null; then
    verdict="the program did not finish its report (exit $status)"
  elif [ "$problems" -gt 0 ]; then
    verdict="$problems problems"
  else
    # The layout after 900 x 600 and back is the first maximized one.
    awk '/^state /{s=$2} /^control /{print > (dir "/" s ".controls")}' dir="$dir" "$report"
    if ! cmp -s "$dir/maximized.controls" "$dir/maximized-again.controls"; then
      verdict="the maximized layout differs after resizing"
    fi
  fi
  echo "$name: $verdict"
  if [ "$verdict" != ok ]; then
    failed=1
    grep -E '^(state|screen|problem|timeout)' "$report" 2>/dev/null | sed 's/^/    /'
  fi
done
exit $failed
