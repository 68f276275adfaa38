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
export SOC_DEVICE_ROOT=$root
echo "device root: $root"
echo "programs installed: $(ls "$root/nand1/programs" | tr '\n' ' ')"
if [ -x "$root/nand1/programs/desktop" ]; then
  exec "$root/nand1/programs/desktop" "$@"
fi
echo "No program of the device runs yet: the media framework is being built (see README)."
