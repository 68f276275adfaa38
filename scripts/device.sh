#!/usr/bin/env bash
# Lays out a fresh device root under device/ (or $SOC_DEVICE_ROOT) with the built programs and
# runs the device in it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
root=${SOC_DEVICE_ROOT:-$top/device}
case $root in /*) ;; *) root=$PWD/$root ;; esac
# Every run starts on a fresh root; only a folder that an earlier run laid out is removed.
if [ -e "$root" ]; then
  if [ -d "$root/board" ] || [ -z "$(ls -A "$root")" ]; then
    rm -rf --one-file-system "$root"
  else
    echo "$root is not a device root of an earlier run: not touching it" >&2
    exit 1
  fi
fi
"$build/bin/board_mkroot" "$root"
mkdir -p "$root/nand1/programs" "$root/nand1/settings"
if [ -d "$build/programs" ]; then cp -f "$build/programs/"* "$root/nand1/programs/" 2>/dev/null || true; fi
# The updater's resources, where it opens them without a session.
if [ -f "$build/programs/updater.res" ]; then
  mkdir -p "$root/nand1/zarnof/resource"
  cp -f "$build/programs/updater.res" "$root/nand1/zarnof/resource/updater.data"
fi
# The speech engine's resource image, where read-aloud opens it ("/nand1/Resource.irf").
if [ -f "$build/tts/Resource.irf" ]; then cp -f "$build/tts/Resource.irf" "$root/nand1/Resource.irf"; fi
"$top/scripts/sample_media.sh" "$build/sample-media" "$root" || echo "no sample media (ffmpeg missing?)" >&2
# SOC_SD_CARD=DIR: the SD card (E:) holds a copy of the host folder DIR, so nothing the device
# does reaches DIR.
if [ -n "${SOC_SD_CARD:-}" ]; then
  if [ ! -d "$SOC_SD_CARD" ]; then
    echo "SOC_SD_CARD: $SOC_SD_CARD is not a folder" >&2
    exit 1
  fi
  echo "SD card (E:): a copy of $SOC_SD_CARD ($(du -sh "$SOC_SD_CARD" 2>/dev/null | cut -f1))"
  cp -R --reflink=auto --no-preserve=ownership -- "$SOC_SD_CARD/." "$root/mnt/SD/"
fi
export SOC_DEVICE_ROOT=$root
echo "device root: $root"
echo "programs installed: $(ls "$root/nand1/programs" | tr '\n' ' ')"
# The device: the top process (build/bin/vuzuza) starts the program given as a device path
# ("/nand1/programs/video D:\\a.avi"), the desktop by default. A power-off ends the run; a
# reboot into the update runs the updater with the pack and the language, as the start-up does.
prog=("$@")
[ ${#prog[@]} -gt 0 ] || prog=(/nand1/programs/desktop)
# The panel: live in the viewer with a display; headless, a picture every 2 s (the first 30)
# as panel-N.png in the device root.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/bin/panel_viewer" &
else
  (for i in $(seq 1 30); do sleep 2; "$build/bin/panel_png" "$root/panel-$i.png" >/dev/null 2>&1 || true; done) &
fi
panel_pid=$!
trap 'kill "$panel_pid" 2>/dev/null || true' EXIT
if [ ! -x "$root${prog[0]}" ]; then
  echo "${prog[0]} is not installed: no program to start (see README)."
  exit 0
fi
while :; do
  rm -f "$root/board/zarnof.power" "$root/board/zarnof.state"  # every boot starts afresh
  if [ "${prog[0]}" = /nand1/programs/updater ]; then
    "$root/nand1/programs/updater" "${prog[@]:1}" || true  # it opens no session: no top process
  else
    "$build/bin/vuzuza" "${prog[@]}"
  fi
  why=$(cat "$root/board/zarnof.power" 2>/dev/null || true)
  [ -n "$why" ] || why=$(sed -n 's/^off$/poweroff/p' "$root/board/power" 2>/dev/null || true)
  echo "device: ${why:-stopped}"
  if [ "$why" = "reboot update" ] && [ -x "$root/nand1/programs/updater" ]; then
    lang=$(sed -n 's/^lang=//p' "$root/nand1/settings/zarnof.ini" 2>/dev/null || true)
    prog=(/nand1/programs/updater 'D:\PV-K20.pak' "${lang:-0}")
    # The reboot resets the LCD controller into the update's frame buffer (fb0 in RGB 5:6:5 over
    # five screens, the GUI layers off).
    rm -f "$root/board/lcdc.state" "$root/board/fb0.var" "$root/board/fb1.var" "$root/board/fb2.var"
    "$build/bin/zartool" knob lcdc.boot update >/dev/null
    continue
  fi
  break
done
