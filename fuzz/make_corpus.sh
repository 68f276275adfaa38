#!/usr/bin/env bash
# Writes the container seeds of fuzz/corpus with ffmpeg from its test sources, in the encodings
# of the test media (testing/media_fixture.cpp) but tiny: a few frames at 32x32, 0.2 s of tone.
# The other seeds (subtitles, EDIDs, command blocks, options) are small text and byte files kept
# as they are.
set -eu
dir=$(cd "$(dirname "$0")" && pwd)/corpus
exact="-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -threads 1"
v="-f lavfi -i testsrc=size=32x32:rate=25:duration=0.2"
a="-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.2"
make() {  # make FOLDER NAME SOURCES ENCODING
  mkdir -p "$dir/$1"
  ffmpeg -nostdin -y -loglevel error $3 $exact $4 "$dir/$1/$2"
}
make mpg mpeg2_mp2.mpg "$v $a" "-c:v mpeg2video -g 5 -c:a mp2 -ar 32000 -f vob"
make mpg mpeg2_ac3.mpg "$v $a" "-c:v mpeg2video -g 5 -c:a ac3 -ar 32000 -f vob"
make mpg mpeg2_video.mpg "$v" "-c:v mpeg2video -g 5 -f vob"
make ts mpeg2_mp2.ts "$v $a" "-c:v mpeg2video -g 5 -c:a mp2 -ar 32000 -f mpegts"
make ts mpeg2_mp2.m2ts "$v $a" "-c:v mpeg2video -g 5 -c:a mp2 -ar 32000 -mpegts_m2ts_mode 1 -f mpegts"
make ts h264_aac.ts "$v $a" "-c:v libx264 -preset veryfast -g 5 -pix_fmt yuv420p -c:a aac -b:a 32k -f mpegts"
make rmff rv20_ac3.rm "$v $a" "-c:v rv20 -g 5 -c:a ac3 -ar 32000 -f rm"
make rmff rv10_video.rm "$v" "-c:v rv10 -g 5 -f rm"
