#!/usr/bin/env bash
# Makes the device's sample media once (two short clips with subtitle files, by ffmpeg's test
# sources) into the folder given, and copies them into the device root's D:\video; and a
# 5-second 1 kHz tone as raw 16000 Hz mono frames (tone.raw), a capture file for the test card.
set -eu
cache=$1
root=$2
mkdir -p "$cache"
n=0
for clip in a b; do
  n=$((n + 1))
  if [ ! -s "$cache/$clip.mp4" ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc=size=640x360:rate=25:duration=8" \
      -f lavfi -i "sine=frequency=$((330 * n)):duration=8" -c:v libx264 -preset ultrafast \
      -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k "$cache/$clip.tmp.mp4"
    mv "$cache/$clip.tmp.mp4" "$cache/$clip.mp4"
  fi
  printf '1\r\n00:00:00,500 --> 00:00:07,000\r\nSample clip %s\r\n\r\n' "$clip" > "$cache/$clip.srt"
done
if [ ! -s "$cache/tone.raw" ]; then
  ffmpeg -v error -y -f lavfi -i "sine=frequency=1000:sample_rate=16000:duration=5" -ac 1 -f s16le \
    -c:a pcm_s16le "$cache/tone.tmp.raw"
  mv "$cache/tone.tmp.raw" "$cache/tone.raw"
fi
mkdir -p "$root/nand2/video"
cp -f "$cache"/*.mp4 "$cache"/*.srt "$root/nand2/video/"
