#!/usr/bin/env bash
# Lays out a device root under device/ (or $SOC_DEVICE_ROOT) with the built programs and runs it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
root=${SOC_DEVICE_ROOT:-$top/device}
mkdir -p "$root/nand1/programs" "$root/nand1/settings" "$root/nand2" "$root/mnt/SD" "$root/mnt/OTG"
if [ -d "$build/programs" ]; then cp -f "$build/programs/"* "$root/nand1/programs/" 2>/dev/null || true; fi
echo "device root: $root"
echo "programs installed: $(ls "$root/nand1/programs" | tr '\n' ' ')"
echo "No program of the device runs yet: the media framework is being built (see README)."
