#!/usr/bin/env bash
# The update on a running device: scripts/device.sh runs the video player, a pack built by
# mkpack lies at D:\PV-K20.pak, "zartool power update" reboots into the updater. Then /nand1
# holds exactly the pack's application files, the NAND files the images at their sectors, the
# shell log "rm -rf /nand1/*" before "poweroff", the last pan the finished screen.
set -eu
top=$1
build=$2
work=$(mktemp -d /tmp/device-update.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root pack=$work/pack
fail() {
  echo "FAIL: $*" >&2
  cat "$work/device.log" >&2 2>/dev/null || true
  kill "$device" 2>/dev/null && wait "$device" 2>/dev/null || true
  exit 1
}
device=

mkdir -p "$pack/app/programs" "$pack/app/zarnof/resource" "$pack/rom"
cp "$build/programs/video" "$build/programs/moviesrv" "$build/programs/updater" "$pack/app/programs/"
cp "$build/programs/updater.res" "$pack/app/zarnof/resource/updater.data"
"$build/bin/mkrom" "$pack/rom/tcboot.rom" 30000 1
"$build/bin/mkrom" "$pack/rom/linux.rom" 3670016 2
"$build/bin/mkrom" "$pack/rom/ramdisk.rom" 5000 3
"$build/bin/mkpack" "$pack" 1.19 "$work/PV-K20.pak" >/dev/null

SOC_DEVICE_ROOT=$root BUILD_DIR=$build timeout 120 "$top/scripts/device.sh" /nand1/programs/video >"$work/device.log" 2>&1 &
device=$!
export SOC_DEVICE_ROOT=$root
# Running once the video player shows a main window (its file dialog without a file).
running() { "$build/bin/zartool" dump 2>/dev/null | grep 'parent=00000000' | grep -vq 'class="vuzuza"'; }
for _ in $(seq 300); do
  running && break
  sleep 0.1
done
running || fail "the device did not start: $("$build/bin/zartool" dump 2>&1)"
cp "$work/PV-K20.pak" "$root/nand2/PV-K20.pak"
"$build/bin/zartool" power update >/dev/null
wait "$device" || fail "device.sh: status $?"
grep -aq "Success!!! " "$work/device.log" || fail "no success line"

diff -r "$pack/app" "$root/nand1" >/dev/null || fail "/nand1 does not hold exactly the pack's files"
cmp -s "$pack/rom/tcboot.rom" "$root/board/ndda.boot" || fail "boot area"
cmp -s -n 3670016 "$pack/rom/linux.rom" <(tail -c +$((8 * 512 + 1)) "$root/board/ndda.hidden") || fail "kernel at sector 8"
cmp -s -n 5000 "$pack/rom/ramdisk.rom" <(tail -c +$((8200 * 512 + 1)) "$root/board/ndda.hidden") || fail "ramdisk at sector 8200"
[ "$(head -c 4096 "$root/board/ndda.hidden" | tr -d '\0' | wc -c)" = 0 ] || fail "sectors 0-7 written"
rm_line=$(grep -n 'rm -rf /nand1/\*' "$root/board/shell.log" | cut -d: -f1)
off_line=$(grep -n 'poweroff' "$root/board/shell.log" | cut -d: -f1)
[ -n "$rm_line" ] && [ -n "$off_line" ] && [ "$rm_line" -lt "$off_line" ] || fail "shell log: $(cat "$root/board/shell.log")"
[ "$(cat "$root/board/power")" = off ] || fail "board/power"
# The last pan (request 0x4606 = 17926 on layer 0) shows screen 3, offset 1440 = 0x5a0.
[ "$(awk '$1 == 0 && $2 == 17926 { y = $3 } END { print y }' "$root/board/lcdc.log")" = 5a0 ] || fail "last pan"
"$build/bin/panel_png" "$work/finished.png" >/dev/null || fail "no panel picture"
echo "device update: ok"
