// The updater as the device runs it: started in a root with a pack on D:\, it refills /nand1,
// writes the images to NAND, shows its screens in fb0 and powers off; a bad pack changes
// nothing but still ends on the failure screen and the power-off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "board/board_ndda.h"
#include "md5.h"
#include "pack_build.h"
#include "test_support.h"
#include "updater.h"
#include "updater_memfile.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

namespace fs = std::filesystem;

// The size of one screen. The updater's five screens lie one below the other in fb0, so screen i
// starts at row i * H.
constexpr uint32_t W = BOARD_FB_WIDTH, H = BOARD_FB_HEIGHT;

// Every file below a folder of the root with its bytes, or the digest of a large one (dot names too).
std::map<std::string, std::string> tree(const char* device_dir) {
  // Keys are paths relative to the folder, so two trees compare with ==. A folder that does not
  // exist gives an empty map.
  std::map<std::string, std::string> out;
  fs::path top = test_root_path(device_dir);
  if (!fs::exists(top)) return out;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    std::string rel = fs::relative(e.path(), top).string();
    std::string data = e.is_directory() ? "<dir>" : test_read_file((std::string(device_dir) + "/" + rel).c_str());
    // A large file is reduced to its size and digest, which still shows a change but keeps a
    // failed comparison readable.
    if (data.size() > 256) {
      char md5[33];
      MDDataEx(data.data(), data.size(), md5);
      data = std::to_string(data.size()) + " bytes, MD5 " + md5;
    }
    out[rel] = data;
  }
  return out;
}

struct UpdaterRun {
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS; -1 when the updater did not
  // start or did not end by itself.
  int status = -1;
  std::string out;  // the updater's standard output
};

// Each test starts with a frame buffer for five screens, the updater's resources in place, and two
// marker files: old.conf, which a refill must remove, and .keep, which it must leave.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(board_lcdc_boot_update(true), 0);
    ASSERT_TRUE(test_install(UPDATER_RES, "/nand1/zarnof/resource/updater.data"));
    ASSERT_TRUE(test_write_file("/nand1/settings/old.conf", "old"));
    ASSERT_TRUE(test_write_file("/nand1/.keep", "dot names stay"));
  }
  // Runs the updater to its end, moving the device clock so that its waits pass quickly.
  static UpdaterRun run(const std::vector<std::string>& args) {
    UpdaterRun r;
    std::string log = test_root_path("/nand2/updater.out");
    // Text still buffered here belongs to the test's own output; it has to go out before
    // descriptor 1 is turned to the log file.
    fflush(stdout);
    int saved = dup(1), fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    pid_t pid = test_start_program("updater", args);
    // The child has inherited the log as its standard output by now, so the test takes its own
    // back at once.
    dup2(saved, 1);
    close(saved);
    close(fd);
    if (pid <= 0) return r;
    // At most 1500 rounds with a nap of 10 ms each, about 15 s of real time, while the device
    // clock is moved on by 150000 in all.
    for (int i = 0; i < 1500; ++i) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        r.status = status;
        break;
      }
      zar_clock_advance(100);
      usleep(10000);
    }
    // With a timeout of 0 this polls once and then kills, so that a stuck updater does not live on
    // into the next test. Its status stays -1.
    if (r.status == -1) test_wait(pid, 0);
    r.out = test_read_file("/nand2/updater.out");
    return r;
  }
  // The pack is written to /nand2, which the updater sees as D:\. The second argument is the
  // language of the screens, here 0 for English.
  static UpdaterRun update(const std::string& pack) {
    EXPECT_TRUE(test_write_file("/nand2/PV-K20.pak", pack));
    return run({"D:\\PV-K20.pak", "0"});
  }
  // The y offsets of fb0's pans, in order.
  static std::vector<uint32_t> pans() {
    std::vector<board_lcdc_request> log(4096);
    // Cuts the vector down to the requests really logged, so that the unused entries are not taken
    // for pans.
    log.resize(board_lcdc_log_read(log.data(), log.size()));
    std::vector<uint32_t> out;
    for (const auto& r : log)
      if (r.layer == 0 && r.request == FBIOPAN_DISPLAY) out.push_back(r.args[0]);
    return out;
  }
  // Screen i of the five in fb0's memory.
  static std::vector<uint16_t> screen(int i) {
    std::vector<uint16_t> px(W * H);
    char path[512];
    EXPECT_EQ(board_fb_memory_path(0, path, sizeof path), 0);
    int fd = open(path, O_RDONLY);
    // Two bytes a pixel: at 800x480 a screen is 768000 bytes, so screen 3 starts 2304000 bytes
    // after the start of fb0's memory.
    EXPECT_EQ(pread(fd, px.data(), px.size() * 2, board_fb_phys(0) + (off_t)i * W * H * 2), (ssize_t)(px.size() * 2));
    close(fd);
    return px;
  }
  // The panel as the controller composes it, in RGB 5:6:5.
  static std::vector<uint16_t> panel() {
    std::vector<uint8_t> rgb(1920 * 1080 * 3);
    EXPECT_TRUE(board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), W, H));
    // Drops the low 3, 2 and 3 bits of red, green and blue, so that the result compares directly
    // with screen(): (255, 0, 0) becomes 0xF800.
    std::vector<uint16_t> px(W * H);
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = (uint16_t)((rgb[i * 3] >> 3) << 11 | (rgb[i * 3 + 1] >> 2) << 5 | rgb[i * 3 + 2] >> 3);
    return px;
  }
  // The box of the text (colour 0) on a screen: left, top, right, bottom; left -1 when none.
  static std::array<int, 4> text_box(const std::vector<uint16_t>& px) {
    std::array<int, 4> b{-1, -1, -1, -1};
    // Rows are scanned from the top, so the first hit sets the top and the last one the bottom;
    // left and right need a comparison at each hit.
    for (int y = 0; y < (int)H; ++y)
      for (int x = 0; x < (int)W; ++x)
        if (px[(size_t)y * W + x] == 0) {
          if (b[0] < 0 || x < b[0]) b[0] = x;
          if (b[1] < 0) b[1] = y;
          b[2] = std::max(b[2], x);
          b[3] = y;
        }
    return b;
  }
  // The log must be free of "rm " altogether, so commands of an earlier run have to be cleared
  // from it before the run under test.
  static bool powered_off_without_rm() {
    std::string log = test_shell_log();
    return log.find("rm ") == std::string::npos && log.find("poweroff") != std::string::npos &&
           test_read_file("board/power") == "off\n";
  }
};

// The tests pick entries by position: 0 to 2 are files, 3 the boot loader, 4 the kernel, 5 the
// ramdisk. The resource file is read from the root, so SetUp must have run; it is packed because
// the refill wipes /nand1 and the tests load strings from it afterwards. "APP" beside "app" checks
// that case does not matter.
std::vector<PackBuildFile> good_files(const std::string& kernel, const std::string& ramdisk) {
  std::string res = test_read_file("/nand1/zarnof/resource/updater.data");
  return {{pack_build_name("APP\\programs\\x"), "#!program x", {}},
          {pack_build_name("app\\zarnof\\resource\\updater.data"), res, {}},
          {pack_build_name("app\\settings\\new.conf"), "new", {}},
          {pack_build_name("rom\\tcboot.rom"), rom_build(30000, 1), {}},
          {pack_build_name("rom\\linux.rom"), kernel, {}},
          {pack_build_name("rom\\ramdisk.rom"), ramdisk, {}}};
}

TEST_F(Updater, RefillsTheSystemPartitionWritesTheImagesAndEndsOnTheFinishedScreen) {
  // The kernel is 3670016 bytes, exactly 896 pages of 4096, and the ramdisk's 5000 bytes need two
  // pages.
  std::string kernel = rom_build(3584 * 1024, 2), ramdisk = rom_build(5000, 3);
  std::vector<PackBuildFile> files = good_files(kernel, ramdisk);
  UpdaterRun r = update(pack_build(files, 1, 19));
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(r.out.find("Success!!! "), std::string::npos) << r.out;

  std::map<std::string, std::string> want = {{".keep", "dot names stay"},  // "*" skips dot names
                                             {"programs", "<dir>"},
                                             {"programs/x", "#!program x"},
                                             {"settings", "<dir>"},
                                             {"settings/new.conf", "new"},
                                             {"zarnof", "<dir>"},
                                             {"zarnof/resource", "<dir>"},
                                             {"zarnof/resource/updater.data", tree("/nand1/zarnof/resource")["updater.data"]}};
  // Neither old.conf nor programs/updater is expected: the refill also removes the running
  // updater's own file, as the pack does not hold it.
  EXPECT_EQ(tree("/nand1"), want);

  EXPECT_EQ(test_read_file("board/ndda.boot"), files[3].data);
  std::string hidden = test_read_file("board/ndda.hidden");
  // The ramdisk starts at sector 8200 and fills two pages of 8 sectors, so the area must reach
  // sector 8216.
  ASSERT_GE(hidden.size(), 8216u * 512);
  // The kernel starts at sector 8; the 4096 bytes before it must stay untouched.
  EXPECT_EQ(hidden.substr(0, 4096), std::string(4096, '\0'));
  EXPECT_EQ(hidden.substr(8 * 512, kernel.size()), kernel);
  // The last page is filled up with zeros: 8192 - 5000 = 3192 bytes.
  EXPECT_EQ(hidden.substr(8200 * 512, 8192), ramdisk + std::string(8192 - 5000, '\0'));
  std::vector<std::string> nand = board_ndda_log();
  // One entry for the boot loader, 896 for the kernel's pages and two for the ramdisk's, which
  // puts the ramdisk at 897 and 898.
  ASSERT_EQ(nand.size(), 1u + 896u + 2u);
  EXPECT_EQ(nand[0], "boot 30000");
  EXPECT_EQ(nand[897], "page 8200");
  EXPECT_EQ(nand[898], "page 8208");

  std::string shell = test_shell_log();
  size_t rm = shell.find("rm -rf /nand1/*"), off = shell.find("poweroff");
  ASSERT_NE(rm, std::string::npos) << shell;
  // The order matters: a power-off logged before the removal would mean that the refill came too
  // late.
  EXPECT_LT(rm, off);
  EXPECT_EQ(test_read_file("board/power"), "off\n");

  ASSERT_FALSE(pans().empty());
  // Screen 3 is the finished screen and screen 4 the failure screen, so the last pan tells how the
  // update ended.
  EXPECT_EQ(pans().back(), 3 * H);
  // A pan between two multiples of H would show parts of two screens.
  for (uint32_t y : pans()) EXPECT_EQ(y % H, 0u);
  // The panel shows the finished screen: background, the centred text of string 3.
  std::vector<uint16_t> finished = screen(3);
  EXPECT_EQ(panel(), finished);
  HINSTANCE inst = 0;
  ASSERT_TRUE(sysInitInstance(&inst, "c:\\zarnof\\resource\\updater.data"));
  WCHAR text[55];
  ASSERT_GT(LoadStringEx(inst, 3, text, 55, 0), 0);
  sysCloseInstance(inst);
  SIZE size{};
  // Measures with the updater's own function, so the expected position follows the font and the
  // text in the resource.
  Updater_GetSingleLineTextSize_16(text, -1, 20, &size);
  std::array<int, 4> box = text_box(finished);
  int x0 = ((int)W - size.cx) / 2;
  EXPECT_GE(box[0], x0);
  EXPECT_LE(box[2], x0 + size.cx);
  // A lower bound on the width, since a text that was cut off or only partly drawn would also lie
  // inside the limits.
  EXPECT_GT(box[2] - box[0], size.cx * 3 / 4);
  // A line is 26 rows high, so at 480 rows the text must lie between 227 and 253.
  EXPECT_GE(box[1], ((int)H - 26) / 2);
  EXPECT_LE(box[3], ((int)H - 26) / 2 + 26);
  // The progress screens carry their pictures and a text above them; the failure screen another text.
  for (int i = 0; i < 3; ++i) EXPECT_NE(screen(i), finished) << i;
  EXPECT_NE(screen(4), finished);
  EXPECT_NE(text_box(screen(4))[0], -1);
}

TEST_F(Updater, ABadPackChangesNothingAndEndsOnTheFailureScreen) {
  std::string kernel = rom_build(100000, 2), ramdisk = rom_build(5000, 3);
  std::vector<PackBuildFile> files = good_files(kernel, ramdisk);
  // Puts another name on entry 0 and leaves the rest of the pack good, so that only the name can
  // be the cause of the refusal.
  auto with_name = [&](const char* name) {
    std::vector<PackBuildFile> f = files;
    f[0].name = pack_build_name(name);
    return pack_build(f, 1, 19);
  };
  auto with_kernel = [&](std::string k) {
    std::vector<PackBuildFile> f = files;
    f[4].data = std::move(k);
    return pack_build(f, 1, 19);
  };
  PackBuildFaults bad_magic, bad_digest, count, past, cut;
  bad_magic.magic = "PACX";
  bad_digest.bad_digest = true;
  // Far more entries than the pack has bytes for.
  count.header = [](PackHeader& h) { h.count = 1000000; };
  // An offset just below 4 GiB, far behind the end of the file.
  past.table = [](std::vector<PackEntry>& t) { t[2].offset = 0xFFFFFF00u; };
  cut.cut = 10;
  std::vector<PackBuildFile> no_kernel = files;
  // Entry 4 is the kernel; the ramdisk after it stays in the pack.
  no_kernel.erase(no_kernel.begin() + 4);
  std::string bad_crc = kernel;
  // One flipped bit inside the kernel image, with its length unchanged.
  bad_crc[5000] ^= 1;
  // Each pack has one fault. The last is 4 + 91 = 95 bytes, one short of the 96 in its label, and
  // the kernel with the bad header states 100001 bytes for an image of 100000.
  const struct {
    const char* what;
    std::string pack;
  } cases[] = {
      {"bad magic", pack_build(files, 1, 19, bad_magic)},
      {"wrong digest", pack_build(files, 1, 19, bad_digest)},
      {"count past the file", pack_build(files, 1, 19, count)},
      {"record past the end", pack_build(files, 1, 19, past)},
      {"truncated record", pack_build(files, 1, 19, cut)},
      {"dot dot", with_name("app\\..\\..\\..\\etc\\x")},
      {"drive", with_name("app\\C:\\x")},
      {"leading separator", with_name("app\\\\x")},
      {"name longer than 1552 bytes", with_name(("app\\" + std::string(800, 'n')).c_str())},
      {"ramdisk without a kernel", pack_build(no_kernel, 1, 19)},
      {"ramdisk behind an empty kernel", with_kernel("")},
      {"kernel with a bad CRC", with_kernel(bad_crc)},
      {"header length beyond the image", with_kernel(rom_build(100000, 2, 100001))},
      {"shorter than 96 bytes", std::string("PACK") + std::string(91, '\0')},
  };
  ASSERT_TRUE(test_install(UPDATER_PROGRAM, "/nand1/programs/updater"));  // as each start lays it
  // Taken once for all cases: as no run may change /nand1, a difference left by one case would
  // fail the later ones too.
  std::map<std::string, std::string> before = tree("/nand1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, or the power-off of the case before would satisfy the check below.
    ASSERT_TRUE(test_write_file("board/shell.log", ""));
    UpdaterRun r = update(c.pack);
    // The exit status is 0 after a refused pack as well; only the output and the last screen tell
    // the difference.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    EXPECT_NE(r.out.find("Error pack file "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Success!!! "), std::string::npos);
    EXPECT_EQ(tree("/nand1"), before);
    EXPECT_TRUE(board_ndda_log().empty());
    EXPECT_TRUE(powered_off_without_rm()) << test_shell_log();
    ASSERT_FALSE(pans().empty());
    EXPECT_EQ(pans().back(), 4 * H);
  }
}

TEST_F(Updater, WriterFailuresEndOnTheFailureScreen) {
  std::string kernel = rom_build(10 * 4096, 2);
  std::string pack = pack_build(good_files(kernel, rom_build(5000, 3)), 1, 19);
  // The kernel's ten pages start at sectors 8, 16, 24, 32, 40 and so on, so the fault hits its
  // fifth page. Sector 40 is the 0x28 in the message.
  ASSERT_EQ(board_knob_set("ndda", "fail_sector", "40"), 0);
  UpdaterRun r = update(pack);
  EXPECT_NE(r.out.find("FAIL (page addr 0x00000028)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Update failed!!! "), std::string::npos);
  std::vector<std::string> nand = board_ndda_log();
  ASSERT_GE(nand.size(), 6u);
  // Entry 0 is the boot loader and 1 to 4 are the pages at 8 to 32, so the failed page is entry 5.
  EXPECT_EQ(nand[4], "page 32");
  EXPECT_EQ(nand[5], "page 40 fail");
  // The four pages written before the fault keep their data.
  EXPECT_EQ(test_read_file("board/ndda.hidden").substr(8 * 512, 4 * 4096), kernel.substr(0, 4 * 4096));
  EXPECT_EQ(pans().back(), 4 * H);
  EXPECT_EQ(test_read_file("/nand1/programs/x"), "#!program x");  // the files were copied

  board_knob_clear("ndda", "fail_sector");
  // With the driver gone, each of the three images must report its own failure: the first one does
  // not stop the others.
  board_knob_set_on("ndda", "missing", true);
  r = update(pack);
  for (const char* type : {"bootloader", "kernel", "ramdisk"})
    EXPECT_NE(r.out.find("[" + std::string(type) + "] cannot open nand driver.\n"), std::string::npos) << type;
  EXPECT_EQ(pans().back(), 4 * H);
}

TEST_F(Updater, WithoutAFrameBufferTheUpdateStillRunsAndPowersOff) {
  std::string pack = pack_build(good_files(rom_build(8192, 2), rom_build(100, 3)), 1, 19);
  const struct {
    const char* what;
    const char* knob;
    const char* value;
    const char* says;
  } cases[] = {{"no driver", "missing", "1", "can't open /dev/fb0"},
               {"screen information fails", "fail_request", "0x4600", "can't get the screen information"},
               {"mapping fails", "fail_map", "1", "can't map /dev/fb0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(board_knob_set("lcdc", c.knob, c.value), 0);
    UpdaterRun r = update(pack);
    // Cleared before the checks, so that the next case runs with its own fault alone.
    board_knob_clear("lcdc", c.knob);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Success!!! "), std::string::npos);
    EXPECT_NE(test_shell_log().find("poweroff"), std::string::npos);
  }
  // A frame buffer of one screen's height cannot hold the five.
  board_lcdc_boot_update(false);
  UpdaterRun r = update(pack);
  EXPECT_NE(r.out.find("/dev/fb0 cannot hold five screens"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Success!!! "), std::string::npos);
}

TEST_F(Updater, TheScreensSpeakTheLanguageGiven) {
  std::string pack = pack_build(good_files(rom_build(8192, 2), rom_build(100, 3)), 1, 19);
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pack));
  // Calls run directly, since update would pass language 0.
  UpdaterRun r = run({"D:\\PV-K20.pak", "1"});
  ASSERT_NE(r.out.find("Success!!! "), std::string::npos) << r.out;
  HINSTANCE inst = 0;
  ASSERT_TRUE(sysInitInstance(&inst, "c:\\zarnof\\resource\\updater.data"));
  WCHAR german[55], english[55];
  ASSERT_GT(LoadStringEx(inst, 3, german, 55, 1), 0);
  ASSERT_GT(LoadStringEx(inst, 3, english, 55, 0), 0);
  sysCloseInstance(inst);
  SIZE de{}, en{};
  Updater_GetSingleLineTextSize_16(german, -1, 20, &de);
  Updater_GetSingleLineTextSize_16(english, -1, 20, &en);
  // The German text must be clearly wider than the English one, or the width check below could not
  // tell the two apart.
  ASSERT_GT(de.cx, en.cx + 20);
  std::array<int, 4> box = text_box(screen(3));
  // Wider than the whole English text, so the German one was drawn; the next two checks hold it to
  // its centred place.
  EXPECT_GT(box[2] - box[0], en.cx);
  EXPECT_GE(box[0], ((int)W - de.cx) / 2);
  EXPECT_LE(box[2], ((int)W + de.cx) / 2);
}

TEST_F(Updater, WithoutThePackArgumentOnlyPowersOff) {
  UpdaterRun r = run({"D:\\PV-K20.pak"});
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  EXPECT_NE(r.out.find("no pak file "), std::string::npos);
  // Compares the whole log, so it must hold nothing from before this run.
  EXPECT_EQ(test_shell_log(), "[0] poweroff\n");
  EXPECT_TRUE(pans().empty());
  // A missing pack: reported, nothing removed.
  r = run({"D:\\none.pak", "0"});
  EXPECT_NE(r.out.find("Can't open pack file D:\\none.pak"), std::string::npos) << r.out;
  EXPECT_TRUE(powered_off_without_rm());
  EXPECT_EQ(pans().back(), 4 * H);
}

TEST_F(Updater, APackWithoutImagesCopiesItsFilesAndReportsEachImageMissing) {
  std::vector<PackBuildFile> files = good_files("", "");
  // Keeps only the three files. Unlike a ramdisk without a kernel, a pack with no images at all is
  // accepted and its files are copied.
  files.resize(3);
  UpdaterRun r = update(pack_build(files, 1, 19));
  for (const char* type : {"bootloader", "kernel", "ramdisk"})
    EXPECT_NE(r.out.find("[" + std::string(type) + "] cannot open file.\n"), std::string::npos) << type;
  EXPECT_EQ(test_read_file("/nand1/settings/new.conf"), "new");
  EXPECT_TRUE(board_ndda_log().empty());
  EXPECT_EQ(pans().back(), 4 * H);  // not every write succeeded
}

TEST(UpdaterRom, ALaterEntryReplacesTheImageAndAShortReadFails) {
  FILE* f = tmpfile();
  ASSERT_TRUE(f);
  fputs("firstsecond", f);
  // Both good entries differ only in their length, so "second" can come only from reading on at
  // the file position where the first copy stopped. The third asks for 100 bytes of a file of 11.
  PackEntry first{0, 0, 5}, second{0, 0, 6}, past{0, 0, 100};
  fseek(f, 0, SEEK_SET);
  ASSERT_EQ(CopyRomFromPack(f, &first, u"C:\\rom\\linux.rom"), 1);
  // The same image in another case: the newer data must take the place of the older.
  ASSERT_EQ(CopyRomFromPack(f, &second, u"C:\\ROM\\Linux.rom"), 1);
  ASSERT_TRUE(g_pLinuxMemoryFile);
  EXPECT_EQ(std::string((char*)g_pLinuxMemoryFile->data, g_pLinuxMemoryFile->size), "second");
  fseek(f, 0, SEEK_SET);
  EXPECT_EQ(CopyRomFromPack(f, &past, u"C:\\rom\\tcboot.rom"), 0);
  // A short read must not leave a partly filled image behind.
  EXPECT_EQ(g_pBootMemoryFile, nullptr);
  fseek(f, 0, SEEK_SET);
  // A name that is none of the known images is refused, although its data could be read.
  EXPECT_EQ(CopyRomFromPack(f, &first, u"C:\\rom\\other.rom"), 0);
  up_CloseAllMemoryFiles();
  fclose(f);
}

TEST(UpdaterScreens, ABitmapWiderThanTheScreenIsLeftOutAndTheRestCentred) {
  HINSTANCE inst = 0;
  ASSERT_TRUE(test_install(UPDATER_WIDE_RES, "/nand1/wide.res"));
  ASSERT_TRUE(sysInitInstance(&inst, "c:\\wide.res"));
  // Starts all white, so a pixel that FillBuffer does not paint can be told from the background.
  std::vector<uint16_t> px(W * H, 0xFFFF);
  FillBuffer(inst, px.data(), W, H, 0, u"Updating", 20);
  sysCloseInstance(inst);
  // The wide picture is looked for by pure red and the narrower one by pure green, both in RGB
  // 5:6:5.
  size_t red = 0, green = 0;
  // Start at the far edges, so that the first green pixel found always lowers them.
  int gx0 = W, gy0 = H;
  for (int y = 0; y < (int)H; ++y)
    for (int x = 0; x < (int)W; ++x) {
      uint16_t v = px[(size_t)y * W + x];
      if (v == 0xF800) ++red;
      if (v == 0x07E0) {
        ++green;
        gx0 = std::min(gx0, x);
        gy0 = std::min(gy0, y);
      }
    }
  // Not one red pixel: the wide picture is left out whole and not clipped to the screen.
  EXPECT_EQ(red, 0u);
  EXPECT_GT(green, 0u);
  EXPECT_EQ(gx0, 301);  // (800 - 200) / 2 and the darker frame of the picture
  EXPECT_EQ(gy0, 221);
  // The corner has the background colour and is no longer 0xFFFF.
  EXPECT_EQ(px[0], 30);
}

}  // namespace
