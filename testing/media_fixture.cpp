/*
 * Turns a sample's name into the path of a media file, making the file with an external encoder
 * when it isn't there yet. soc_test_media looks on disk first, then in the ffmpeg table, then in
 * the APE table, whose inputs are themselves samples of the first table. The makers write to a
 * temporary name and rename it when the tool has succeeded, so other processes never see half a
 * file under the final name. A lock file in the sample folder makes parallel processes take turns.
 */
#include "media_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

// The tools are started with the test's own environment, unchanged.
extern char** environ;

namespace {

// 176x144 is one of the few picture sizes that plain H.263 allows, so the same source serves the
// h263 recipes as well as the others. It gives 50 frames.
#define SOC_V2 "-f lavfi -i testsrc=size=176x144:rate=25:duration=2"
#define SOC_A2 "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2"
// Pitch and sample rate both differ from SOC_A2, so in a file with two audio tracks the tones can
// be told apart.
#define SOC_A2B "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=2"
// These options keep a sample the same from run to run: the bitexact flags leave out encoder
// version texts, -map_metadata -1 drops the input's metadata, and one thread keeps the result from
// depending on the number of cores.
#define SOC_EXACT "-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -threads 1"
// 0.4 s at 50 frames a second is 20 frames, n = 0 to 19. The bar's left edge goes from 40 to 40 +
// 8 * 19 = 192, and with its width of 48 it ends at column 240, still inside the 320 columns.
#define SOC_EDGE \
  "-f lavfi -i color=c=black:s=320x240:r=50:d=0.4[bg];color=c=white:s=48x240:r=50[fg];[bg][fg]overlay=x=40+8*n:y=0:shortest=1"
// Up to two B-frames in a row make the decoding order differ from the display order, and -g 25
// puts at most 25 frames between key frames, one second at the usual 25 frames a second.
#define SOC_X264 "-c:v libx264 -preset veryfast -bf 2 -g 25 -pix_fmt yuv420p"
// 12 s whose grey steps up every second (luma 20 + 18 a second), a key frame every second, and
// a tone: the panel tells which second is shown.
#define SOC_SEEK_SRC \
  "-f lavfi -i color=c=black:s=160x120:r=25:d=12,geq=lum=20+18*floor(T):cb=128:cr=128,format=yuv420p" \
  " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=12"

// The macros are joined as string literals, so the blank between two pieces is needed: without it
// "-threads 1" and "-c:v" would become one word. The order of the inputs gives the numbers that
// -map uses, as in mpeg4_two_audio.mkv, where 1:a is the 440 Hz tone and 2:a the 880 Hz one. The
// temporary output name doesn't end in the sample's extension, so a recipe has to name its format
// with -f. A sample already on disk is returned without a look at its recipe, so an edited recipe
// takes effect once the old file is deleted.
constexpr soc_media_recipe_t conMediaRecipes[] = {
    {"h264_aac.mkv", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -f matroska", SOC_V2 " " SOC_A2, false},
    {"mpeg4_two_audio.mkv",
     SOC_EXACT " -map 0:v -map 1:a -map 2:a -c:v mpeg4 -g 25 -c:a:0 libmp3lame -ac:a:0 1 -c:a:1 libvorbis -ac:a:1 2"
               " -f matroska",
     SOC_V2 " " SOC_A2 " " SOC_A2B, false},
    {"h264_ac3_nocues.mkv", SOC_EXACT " " SOC_X264 " -c:a ac3 -f matroska", SOC_V2 " " SOC_A2, true},
    {"h263_flac.mkv", SOC_EXACT " -c:v h263 -g 25 -c:a flac -f matroska", SOC_V2 " " SOC_A2, false},
    {"h264_aac.mp4", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -f mp4", SOC_V2 " " SOC_A2, false},
    {"mpeg4_mp3.mp4", SOC_EXACT " -c:v mpeg4 -g 25 -c:a libmp3lame -f mp4", SOC_V2 " " SOC_A2, false},
    {"xvid_mp3.avi", SOC_EXACT " -c:v mpeg4 -vtag XVID -g 25 -c:a libmp3lame -f avi", SOC_V2 " " SOC_A2, false},
    {"dx50_pcm.avi", SOC_EXACT " -c:v mpeg4 -vtag DX50 -g 25 -c:a pcm_s16le -f avi", SOC_V2 " " SOC_A2, false},
    {"h264_ac3.avi", SOC_EXACT " " SOC_X264 " -c:a ac3 -f avi", SOC_V2 " " SOC_A2, false},
    {"h263_mp2.avi", SOC_EXACT " -c:v h263 -g 25 -c:a mp2 -f avi", SOC_V2 " " SOC_A2, false},
    {"h263_aac.3gp", SOC_EXACT " -c:v h263 -g 25 -c:a aac -b:a 64k -f 3gp", SOC_V2 " " SOC_A2, false},
    {"mpeg4_ac3.mp4", SOC_EXACT " -c:v mpeg4 -g 25 -c:a ac3 -f mp4", SOC_V2 " " SOC_A2, false},
    {"h264_aac_index.flv", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -flvflags add_keyframe_index -f flv",
     SOC_V2 " " SOC_A2, false},
    {"flv1_mp3.flv", SOC_EXACT " -c:v flv -g 25 -c:a libmp3lame -ar 44100 -f flv", SOC_V2 " " SOC_A2, false},
    {"tone.aac", SOC_EXACT " -c:a aac -b:a 64k -f adts", SOC_A2, false},
    {"tone.mp3", SOC_EXACT " -c:a libmp3lame -id3v2_version 0 -write_xing 0 -f mp3", SOC_A2, false},
    {"tagged.mp3", "-fflags +bitexact -flags:a +bitexact -threads 1 -metadata title=Sine -c:a libmp3lame -f mp3",
     SOC_A2, false},
    {"tone.mp2", SOC_EXACT " -c:a mp2 -f mp2", SOC_A2, false},
    // Tagged music for the tag readers (values without blanks: the arguments split at them).
    // Non-ASCII texts give UTF-16 frames in ID3v2; ID3v1 takes the same bytes 8-bit.
#define SOC_TAGS "-fflags +bitexact -flags:a +bitexact -threads 1 -metadata title=Título -metadata artist=Artista" \
                 " -metadata album=Álbum -metadata date=2024 -metadata comment=Nota -metadata track=7 -metadata genre=Rock"
    {"tagged_v23_v1.mp3", SOC_TAGS " -id3v2_version 3 -write_id3v1 1 -c:a libmp3lame -f mp3", SOC_A2, false},
    {"tagged_v23.mp3", SOC_TAGS " -id3v2_version 3 -c:a libmp3lame -f mp3", SOC_A2, false},
    {"tagged_v24_v1.mp3", SOC_TAGS " -id3v2_version 4 -write_id3v1 1 -c:a libmp3lame -f mp3", SOC_A2, false},
    {"tagged.flac", SOC_TAGS " -metadata ALBUMARTIST=Otro -c:a flac -f flac", SOC_A2, false},
    {"tagged.wma",
     "-fflags +bitexact -flags:a +bitexact -threads 1 -metadata title=Título -metadata author=Autor"
     " -metadata copyright=Derechos -metadata comment=Nota -c:a wmav2 -f asf",
     SOC_A2, false},
#undef SOC_TAGS

    {"tone.flac", SOC_EXACT " -c:a flac -f flac", SOC_A2, false},
    {"tone.wav", SOC_EXACT " -c:a pcm_s16le -f wav", SOC_A2, false},
    {"tone_stereo.wav", SOC_EXACT " -ac 2 -c:a pcm_s16le -f wav", SOC_A2, false},
    // Raw AC-3 at 48 kHz and raw DTS for the S/PDIF bursts.
    {"tone_48000.ac3", SOC_EXACT " -ac 2 -b:a 448k -c:a ac3 -f ac3", SOC_A2B, false},
    {"tone.dts", SOC_EXACT " -ac 2 -c:a dca -strict -2 -f dts", SOC_A2B, false},
    // Other rates, mono and containers of the music player.
    {"tone_22050.aac", SOC_EXACT " -c:a aac -b:a 48k -f adts",
     "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=2", false},
    {"tone_8000_mono.wav", SOC_EXACT " -ac 1 -c:a pcm_s16le -f wav",
     "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2", false},
    {"tone_48000.flac", SOC_EXACT " -c:a flac -f flac", SOC_A2B, false},
    {"tone_mono.mp3", SOC_EXACT " -ac 1 -c:a libmp3lame -id3v2_version 0 -write_xing 0 -f mp3", SOC_A2, false},
    {"tone.m4a", SOC_EXACT " -c:a aac -b:a 64k -f ipod", SOC_A2, false},
    {"tone.ac3", SOC_EXACT " -c:a ac3 -f ac3", SOC_A2, false},
    // The music engine's positions and its benchmark: plain MP3 of 12 s and of 5 minutes.
    {"tone_12s.mp3", SOC_EXACT " -c:a libmp3lame -id3v2_version 0 -f mp3",
     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12", false},
    {"bench_5min.mp3", "-fflags +bitexact -map_metadata -1 -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 0 -f mp3",
     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=300", false},
    // Video elementary streams and containers for the video decoders (176x144 unless named).
    {"h264_bf.h264", SOC_EXACT " " SOC_X264 " -f h264", SOC_V2, false},
    {"mpeg2_bf.m2v", SOC_EXACT " -c:v mpeg2video -bf 2 -g 12 -f mpeg2video", SOC_V2, false},
    {"mpeg4_bf.m4v", SOC_EXACT " -c:v mpeg4 -bf 1 -g 12 -f m4v", SOC_V2, false},
    {"h263.h263", SOC_EXACT " -c:v h263 -g 12 -f h263", SOC_V2, false},
    {"div3.avi", SOC_EXACT " -c:v msmpeg4 -g 12 -f avi", SOC_V2, false},
    {"wmv1.avi", SOC_EXACT " -c:v wmv1 -g 12 -f avi", SOC_V2, false},
    {"wmv2.avi", SOC_EXACT " -c:v wmv2 -g 12 -f avi", SOC_V2, false},
    {"mpeg4_1922x64.m4v", SOC_EXACT " -c:v mpeg4 -f m4v", "-f lavfi -i testsrc=size=1922x64:rate=25:duration=0.2", false},
    {"mpeg4_64x48.m4v", SOC_EXACT " -c:v mpeg4 -f m4v", "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2", false},
    {"h264_1916x1076.h264", SOC_EXACT " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f h264",
     "-f lavfi -i testsrc=size=1916x1076:rate=25:duration=0.2", false},
    {"h264_320x240.h264", SOC_EXACT " " SOC_X264 " -f h264", "-f lavfi -i testsrc=size=320x240:rate=25:duration=0.4", false},
    {"bars_640x360.h264", SOC_EXACT " " SOC_X264 " -f h264", "-f lavfi -i smptebars=size=640x360:rate=25:duration=0.4", false},
    {"bars_640x360_h264.mkv", SOC_EXACT " " SOC_X264 " -f matroska", "-f lavfi -i smptebars=size=640x360:rate=25:duration=0.4",
     false},
    {"bars_640x360_wmv1.avi", SOC_EXACT " -c:v wmv1 -q:v 2 -f avi", "-f lavfi -i smptebars=size=640x360:rate=25:duration=0.4",
     false},
    {"h264_aac_640x480.mp4", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -f mp4",
     "-f lavfi -i testsrc=size=640x480:rate=25:duration=4 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4",
     false},
    {"mpeg4_1922x64.mp4", SOC_EXACT " -c:v mpeg4 -f mp4", "-f lavfi -i testsrc=size=1922x64:rate=25:duration=0.4", false},
    {"h264_video.mp4", SOC_EXACT " " SOC_X264 " -f mp4", SOC_V2, false},
    {"h264_onekey.mp4", SOC_EXACT " -c:v libx264 -preset veryfast -g 1000 -pix_fmt yuv420p -c:a aac -b:a 64k -f mp4",
     SOC_V2 " " SOC_A2, false},
    {"seek_h264.mp4", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -f mp4", SOC_SEEK_SRC, false},
    {"seek_h264.mkv", SOC_EXACT " " SOC_X264 " -c:a aac -b:a 64k -f matroska", SOC_SEEK_SRC, false},
    {"seek_mpeg4.avi", SOC_EXACT " -c:v mpeg4 -g 25 -c:a libmp3lame -f avi", SOC_SEEK_SRC, false},
    {"seek_mpeg2.ts", SOC_EXACT " -c:v mpeg2video -g 25 -c:a mp2 -f mpegts", SOC_SEEK_SRC, false},
    {"seek_flv1.flv", SOC_EXACT " -c:v flv -g 25 -c:a libmp3lame -ar 44100 -flvflags add_keyframe_index -f flv",
     SOC_SEEK_SRC, false},
    // 20 minutes of tiny video and a tone: a stream read alone for long while the other is not.
    {"long_two_streams.mkv", SOC_EXACT " -c:v mpeg4 -g 50 -c:a mp2 -b:a 32k -f matroska",
     "-f lavfi -i testsrc=size=32x32:rate=5:duration=1200 -f lavfi -i sine=frequency=440:sample_rate=16000:duration=1200",
     false},
    {"h264_opus.mkv", SOC_EXACT " " SOC_X264 " -c:a libopus -f matroska", SOC_V2 " " SOC_A2B, false},
    {"bench_1080p.h264", "-fflags +bitexact -map_metadata -1 -c:v libx264 -preset ultrafast -bf 2 -g 50 -pix_fmt yuv420p -f h264",
     "-f lavfi -i testsrc=size=1920x1080:rate=25:duration=60", false},
    // A white bar moving 8 columns a field over black: interlaced (top field first) and its
    // progressive twin (every other field time as a whole frame).
    {"interlaced_edge.m2v", SOC_EXACT " -vf tinterlace=interleave_top,setfield=tff -c:v mpeg2video -flags +ilme+ildct"
                            " -top 1 -q:v 2 -g 12 -f mpeg2video", SOC_EDGE, false},
    {"interlaced_edge.mpg", SOC_EXACT " -vf tinterlace=interleave_top,setfield=tff -c:v mpeg2video -flags +ilme+ildct"
                            " -top 1 -q:v 2 -g 12 -f vob", SOC_EDGE, false},
    {"progressive_edge.m2v", SOC_EXACT " -vf framestep=2 -c:v mpeg2video -q:v 2 -g 12 -f mpeg2video", SOC_EDGE, false},
    {"mpeg2_mp2.mpg", SOC_EXACT " -c:v mpeg2video -g 25 -c:a mp2 -f vob", SOC_V2 " " SOC_A2, false},
    {"mpeg2_ac3.mpg", SOC_EXACT " -c:v mpeg2video -g 25 -c:a ac3 -f vob", SOC_V2 " " SOC_A2, false},
    {"mpeg2_mp2.vob", SOC_EXACT " -c:v mpeg2video -g 25 -c:a mp2 -f vob", SOC_V2 " " SOC_A2, false},
    {"mpeg2_mp2.ts", SOC_EXACT " -c:v mpeg2video -g 25 -c:a mp2 -f mpegts", SOC_V2 " " SOC_A2, false},
    {"mpeg2_mp2.m2ts", SOC_EXACT " -c:v mpeg2video -g 25 -c:a mp2 -mpegts_m2ts_mode 1 -f mpegts", SOC_V2 " " SOC_A2,
     false},
    // Program 1 carries HEVC, which detection refuses; program 2 MPEG-2 video.
    {"two_programs.ts",
     SOC_EXACT " -map 0:v -map 1:a -map 2:v -map 3:a -c:v:0 libx265 -pix_fmt yuv420p -x265-params log-level=error"
               " -c:v:1 mpeg2video -g 25 -c:a mp2 -program program_num=1:st=0:st=1 -program program_num=2:st=2:st=3"
               " -f mpegts",
     SOC_V2 " " SOC_A2 " " SOC_V2 " " SOC_A2B, false},
    {"wmv2_wma.asf", SOC_EXACT " -c:v wmv2 -g 25 -c:a wmav2 -f asf", SOC_V2 " " SOC_A2, false},
    {"tone.wma", SOC_EXACT " -c:a wmav2 -f asf", SOC_A2, false},
    {"tone.ogg", SOC_EXACT " -c:a libvorbis -f ogg", SOC_A2, false},
    {"theora_vorbis.ogg", SOC_EXACT " -c:v libtheora -g 25 -c:a libvorbis -f ogg", SOC_V2 " " SOC_A2, false},
    {"rv20_ac3.rm", SOC_EXACT " -c:v rv20 -g 25 -c:a ac3 -f rm", SOC_V2 " " SOC_A2, false},
    {"bench_720p.ts", "-fflags +bitexact -map_metadata -1 -c:v mpeg2video -b:v 4M -g 25 -c:a mp2 -f mpegts",
     "-f lavfi -i testsrc=size=1280x720:rate=25:duration=60 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60",
     false},
    {"bench_mp3_5min.mkv", "-fflags +bitexact -map_metadata -1 -c:v mpeg4 -g 25 -c:a libmp3lame -b:a 128k -f matroska",
     "-f lavfi -i testsrc=size=64x48:rate=5:duration=300 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=300 -ac 2",
     false},
    {"bench_720p.mp4",
     "-fflags +bitexact -map_metadata -1 -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -b:a 96k -f mp4",
     "-f lavfi -i testsrc=size=1280x720:rate=25:duration=60 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60",
     false},
    {"bench_1080p.mp4",
     "-fflags +bitexact -map_metadata -1 -c:v libx264 -preset veryfast -bf 2 -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k"
     " -f mp4",
     "-f lavfi -i testsrc=size=1920x1080:rate=25:duration=20 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20",
     false},
};

// APE files, made by Debian's Java encoder (libjmac-java) from a WAV of the table above: level
// 3 (high) and 4 (extra high) give frames of 73728 and more samples per channel.
struct soc_ape_recipe_t {
  // Both the file name in the sample folder and the key that soc_test_media compares.
  const char* name;
  // Has to be a name that soc_test_media knows, since the input is requested through it and made
  // first when missing.
  const char* wav;
  // Passed to the encoder as it stands, before the input and output paths.
  const char* level;
};
// These names are not part of what soc_media_recipes returns, so a loop over that table doesn't
// make them; they are made when a test first asks for one.
constexpr soc_ape_recipe_t conApeRecipes[] = {
    {"tone.ape", "tone_stereo.wav", "c3"},
    {"tone_mono.ape", "tone.wav", "c4"},
};
// A fixed path: without the jar, java exits with an error, run_tool reports it and the sample's
// path comes back as "".
constexpr const char* kApeEncoder = "/usr/share/java/jmac.jar";

// Splits at white space and knows no quoting, so a value with a blank in it would become two
// arguments. Several blanks in a row count as one, and an empty string gives no words.
std::vector<std::string> split(const char* s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Runs the tool with its arguments, its output (when out_fd_path is given) into that file.
bool run_tool(std::vector<std::string> args, const char* out_fd_path, const char* name) {
  // The pointers lead into args, which is a copy taken by value: its strings can be handed over as
  // char* and stay in place until the tool has ended. The list must end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptor 1 is opened in the child, so the test's own standard output is left alone. Standard
  // error is not redirected, which lets the tool's messages appear in the test log.
  if (out_fd_path) posix_spawn_file_actions_addopen(&fa, 1, out_fd_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // No shell is involved, so the brackets, semicolons and asterisks in the filter descriptions
  // reach ffmpeg without quoting. The program is looked up in PATH, and a failure comes back as
  // the return value, not through errno.
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  // The order matters: waiting makes sense only after a successful start, and status means
  // something only after the wait. A tool ended by a signal counts as failed, as does one with an
  // exit status other than 0.
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "media fixture: %s failed for %s\n", argv[0], name);
    return false;
  }
  return true;
}

// Writes beside the final path and then renames. Both names are in the same folder, so the rename
// is one atomic step and a process that checks for the file finds either nothing or the whole
// sample.
bool make_sample(const soc_media_recipe_t& r, const std::string& path) {
  // The process id keeps the temporary names of parallel test processes apart, even if the lock
  // could not be taken.
  std::string tmp = path + ".part" + std::to_string(getpid());
  // -nostdin keeps ffmpeg from reading the terminal of the test run, and -y lets it replace a
  // leftover temporary file instead of asking.
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  // ffmpeg applies options to the next file named after them, so the inputs come first, then the
  // output options, then the output. An option at the end of inputs therefore belongs to the
  // output, such as the "-ac 2" of bench_mp3_5min.mkv.
  for (auto& w : split(r.inputs)) args.push_back(w);
  for (auto& w : split(r.args)) args.push_back(w);
  // For a pipe recipe ffmpeg writes to its standard output, which run_tool sends into the same
  // temporary file. The muxer can't seek back there, which is how h264_ac3_nocues.mkv comes to
  // lack its index.
  args.push_back(r.to_pipe ? "pipe:1" : tmp);
  if (!run_tool(args, r.to_pipe ? tmp.c_str() : nullptr, r.name)) {
    // Removes whatever the failed tool had written, so failed runs don't pile up in the sample
    // folder.
    unlink(tmp.c_str());
    return false;
  }
  return rename(tmp.c_str(), path.c_str()) == 0;
}

// The encoder names its output by the extension, so the temporary name keeps ".ape".
bool make_ape(const soc_ape_recipe_t& r, const std::string& wav, const std::string& path) {
  std::string tmp = path + ".part" + std::to_string(getpid()) + ".ape";
  // The jar is run by java from PATH. Its standard output is dropped, since the encoder writes the
  // file itself.
  if (!run_tool({"java", "-jar", kApeEncoder, r.level, wav, tmp}, nullptr, r.name)) {
    unlink(tmp.c_str());
    return false;
  }
  return rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

// The table is static, so the pointer stays valid for the whole run and must not be freed. count
// is written without a check and can't be null.
const soc_media_recipe_t* soc_media_recipes(int* count) {
  *count = static_cast<int>(sizeof conMediaRecipes / sizeof conMediaRecipes[0]);
  return conMediaRecipes;
}

// A variable that is set but empty counts as unset. It is read again on each call, so a change
// applies to the next sample asked for.
std::string soc_test_media_dir() {
  const char* env = getenv("SOC_TEST_MEDIA_DIR");
  return env && *env ? env : SOC_TEST_MEDIA_DEFAULT_DIR;
}

// Returns "" for an unknown name as well as for a failed tool. An unknown name prints nothing
// here, while a failed tool is named on standard error by run_tool.
std::string soc_test_media(const char* name) {
  std::string dir = soc_test_media_dir();
  // The result is ignored because the folder usually exists already. Only the last part of the
  // path is created; if a parent is missing, making the sample fails later.
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + name;
  struct stat st;
  // This check needs no lock, because a finished file appears under its name by rename. An empty
  // file counts as missing and is made again.
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
  for (const soc_media_recipe_t& r : conMediaRecipes) {
    if (std::strcmp(r.name, name)) continue;
    // One maker at a time: parallel test processes wait for the file instead of making it too.
    int lock = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT, 0644);
    // Waits until no other process holds the lock. If the lock file can't be opened, the work goes
    // on without it, and the temporary names still keep the writers apart.
    if (lock >= 0) flock(lock, LOCK_EX);
    // The file is looked for again under the lock, since another process may have made it while
    // this one waited. Without this second look each waiting process would encode the sample once
    // more.
    bool ok = (stat(path.c_str(), &st) == 0 && st.st_size > 0) || make_sample(r, path);
    // Closing the descriptor releases the lock; the lock file itself stays for the next maker.
    if (lock >= 0) close(lock);
    return ok ? path : "";
  }
  for (const soc_ape_recipe_t& r : conApeRecipes) {
    if (std::strcmp(r.name, name)) continue;
    // flock treats a second open of the same file as another holder, even within one process, so
    // asking for the WAV with the lock held would wait forever. For "tone.ape" this call makes or
    // finds "tone_stereo.wav".
    std::string wav = soc_test_media(r.wav);  // before the lock, which it takes itself
    if (wav.empty()) return "";
    int lock = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    // By now the WAV is complete, and the lock covers just the check and the encoding of the APE
    // file.
    bool ok = (stat(path.c_str(), &st) == 0 && st.st_size > 0) || make_ape(r, wav, path);
    if (lock >= 0) close(lock);
    return ok ? path : "";
  }
  return "";
}
