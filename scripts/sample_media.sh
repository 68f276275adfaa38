#!/usr/bin/env bash
# Makes the device's sample media once (two short clips with subtitle files, by ffmpeg's test
# sources) into the folder given, and copies them into the device root's D:\video; and a
# 5-second 1 kHz tone as raw 16000 Hz mono frames (tone.raw), a capture file for the test card;
# and a generated book in D:\ebook: a.txt in CP936, b.txt in UTF-16 with its mark.
set -eu
cache=$1
root=$2
mkdir -p "$cache" "$root/nand2/ebook"
if [ ! -s "$cache/a.txt" ]; then
  for i in $(seq 1 120); do
    printf 'Chapter %d. The reader turns pages by keys, taps and drags.\r\n' "$i"
    printf '第%d段：电子书阅读器可以朗读当前页面。\r\n' "$i"
    printf 'Line %d of the sample book, long enough to wrap across the width of the page once.\r\n\r\n' "$i"
  done | iconv -f UTF-8 -t CP936 > "$cache/a.tmp.txt"
  mv "$cache/a.tmp.txt" "$cache/a.txt"
  iconv -f CP936 -t UTF-16 "$cache/a.txt" > "$cache/b.tmp.txt"
  mv "$cache/b.tmp.txt" "$cache/b.txt"
fi
cp -f "$cache/a.txt" "$cache/b.txt" "$root/nand2/ebook/"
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
# Sample pictures (JPEG, PNG, BMP and an animated GIF, by ffmpeg's test sources) in D:\picture
# and on the SD card's E:\pictures.
pictures=("testsrc=size=1280x720 a.jpg" "mandelbrot=size=800x600 b.png" "smptebars=size=640x480 c.bmp"
          "testsrc2=size=320x240:rate=5:duration=2 d.gif")
for spec in "${pictures[@]}"; do
  set -- $spec
  if [ ! -s "$cache/$2" ]; then
    case $2 in *.gif) frames=() ;; *) frames=(-frames:v 1) ;; esac
    ffmpeg -v error -y -f lavfi -i "$1" "${frames[@]}" "$cache/tmp.$2"
    mv "$cache/tmp.$2" "$cache/$2"
  fi
done
for folder in "$root/nand2/picture" "$root/mnt/SD/pictures"; do
  mkdir -p "$folder"
  for spec in "${pictures[@]}"; do set -- $spec; cp -f "$cache/$2" "$folder/"; done
done
# Two short music tracks with tags (ID3v2.3) and lyrics files beside them in D:\music.
tracks=("a 440 Morning Sample_Band First_Light" "b 660 Evening Sample_Band First_Light")
for spec in "${tracks[@]}"; do
  set -- $spec
  if [ ! -s "$cache/$1.mp3" ]; then
    ffmpeg -v error -y -f lavfi -i "sine=frequency=$2:sample_rate=44100:duration=12" -ac 2 -c:a libmp3lame \
      -b:a 128k -id3v2_version 3 -metadata title="$3" -metadata artist="${4//_/ }" -metadata album="${5//_/ }" \
      "$cache/$1.tmp.mp3"
    mv "$cache/$1.tmp.mp3" "$cache/$1.mp3"
  fi
  printf '[ti:%s]\r\n[00:00.50]%s, the first line\r\n[00:04.00]%s, the second line\r\n[00:08.00]%s, the last line\r\n' \
    "$3" "$3" "$3" "$3" > "$cache/$1.lrc"
done
mkdir -p "$root/nand2/music"
cp -f "$cache"/a.mp3 "$cache"/b.mp3 "$cache"/a.lrc "$cache"/b.lrc "$root/nand2/music/"
