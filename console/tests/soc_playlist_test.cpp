// The file-browser scan on a tree in the device root, and the play list built from it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "soc_playlist.h"
#include "sys/soc_mem.h"
#include "test_support.h"

namespace {

// Checks the path from folders on disk to a play list. A scan with the file browser fills its
// lists of folders and files, SOC_Common_UI_Playlist_Add turns the scanned files into numbered
// items, and the stepping, removal and device tests work on the state behind the two info
// pointers. Both modules keep that state between calls, so the fixture sets them up before each
// test and takes them down afterwards. This helper reads names from either kind of list, and its
// flag has to match the list because the elements hold untyped pointers.
std::set<std::string> names(const DList& list, bool playlist) {
  std::set<std::string> out;
  for (DListElmt* e = list.head; e; e = e->next)
    out.insert(playlist ? static_cast<soc_playlist_item*>(e->data)->name : static_cast<soc_scan_entry*>(e->data)->name);
  return out;
}

// Sets up the browser before the play list that takes its files, and takes them down in reverse.
class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SOC_Common_UI_Filebrowser_List_Init(), 0);
    ASSERT_EQ(SOC_Common_UI_Playlist_Init(), 0);
  }
  void TearDown() override {
    SOC_Common_UI_Playlist_Deinit();
    SOC_Common_UI_Filebrowser_List_Deinit();
  }
  static soc_playlist_info* list() { return SOC_Common_UI_Playlist_Get_Info(); }
  // Add_File returns the number of items after the call, so the n-th file must give n. The files
  // are not created on disk: adding goes by the path alone.
  static void add_files(int n) {
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(SOC_Common_UI_Playlist_Add_File(("/nand2/video/" + std::to_string(i) + ".avi").c_str(), SOC_MEDIA_VIDEO), i);
  }
  // An empty string stands for no current track.
  static std::string current() {
    soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
    return item ? item->name : "";
  }
};

TEST_F(PlaylistTest, ScanFiltersExtensionsRecyclersLinksAndLongPaths) {
  // The names probe the filter: case does not matter ("b.AVI", "e.Mp4"), the extension has to be
  // at the end ("c.avi.txt" is out), and names starting with a dot are left out.
  for (const char* f : {"a.avi", "b.AVI", "c.avi.txt", "noext", ".hidden.avi", "d.rmvb", "e.Mp4", "RECYCLER/r1.avi",
                        "recycler/r2.avi", "Recycled/r3.avi", "System Volume Information/s.avi", "sub/f.mkv"})
    ASSERT_TRUE(test_write_file((std::string("/nand2/video/") + f).c_str(), "x"));
  // Lies outside the scanned folder, so it must not turn up in the list.
  ASSERT_TRUE(test_write_file("/nand1/video/n1.ts", "x"));
  // A link loop and a link to a file: neither is followed.
  ASSERT_EQ(symlink("..", test_root_path("/nand2/video/sub/loop").c_str()), 0);
  // The target is resolved from the link's own folder, so it does point to the real a.avi; it is
  // left out for being a link, not for being broken.
  ASSERT_EQ(symlink("../a.avi", test_root_path("/nand2/video/sub/link.avi").c_str()), 0);
  // Four folders of 250 characters reach 1022 with the last "/": a file inside no longer fits,
  // nor does a fifth folder.
  std::string deep = "/nand2/video/long/";
  ASSERT_TRUE(test_write_file((deep + "h.avi").c_str(), "x"));
  // The start has 18 characters and each round adds 250 and a "/": 18 + 4 * 251 = 1022.
  for (int i = 0; i < 4; ++i) deep += std::string(250, (char)('p' + i)) + "/";
  ASSERT_EQ(deep.size(), 1022u);
  // 1022 + 5 = 1027 characters, too long to be listed, while h.avi four levels up is found.
  ASSERT_TRUE(test_write_file((deep + "g.avi").c_str(), "x"));
  ASSERT_TRUE(test_write_file((deep + "x/i.avi").c_str(), "x"));

  ASSERT_EQ(SOC_Common_UI_Filebrowser_Get_Filelist("/nand2/video", SOC_MEDIA_VIDEO), 1);
  soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  std::set<std::string> folders = names(b->folders, false);
  EXPECT_TRUE(folders.count("sub") && folders.count("long"));
  for (const char* hidden : {"RECYCLER", "recycler", "Recycled", "System Volume Information", "loop"})
    EXPECT_FALSE(folders.count(hidden)) << hidden;
  EXPECT_FALSE(names(b->files, false).count("r1.avi"));
  EXPECT_FALSE(names(b->files, false).count("link.avi"));
  EXPECT_GT(b->counter, 0);

  EXPECT_EQ(SOC_Common_UI_Playlist_Add(SOC_MEDIA_VIDEO), 8);
  // Hiding a folder and skipping its files are separate rules here: "recycler" and "Recycled" are
  // missing from the folder list, yet r2.avi and r3.avi are expected, while the files of
  // "RECYCLER" and "System Volume Information" are not.
  EXPECT_EQ(names(list()->list, true),
            (std::set<std::string>{"a.avi", "b.AVI", "d.rmvb", "e.Mp4", "r2.avi", "r3.avi", "f.mkv", "h.avi"}));
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Total_Track(), 8);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track_Index(), 1);

  // A flat scan lists only the folder's own files.
  ASSERT_EQ(SOC_Common_UI_Filebrowser_List_Init(), 0);
  // The path may end in "/". Neither the link to a file nor the link back to the parent adds
  // anything.
  ASSERT_EQ(SOC_Common_UI_Filebrowser_Get_Filelist("/nand2/video/sub/", SOC_MEDIA_FLAT), 1);
  EXPECT_EQ(names(SOC_Common_UI_Filebrowser_Get_Info()->files, false), std::set<std::string>{"f.mkv"});
  testing::internal::CaptureStdout();
  // A folder that can't be opened gives 0 and a message, where a finished scan gives 1.
  EXPECT_EQ(SOC_Common_UI_Filebrowser_Get_Filelist("/nand2/none", SOC_MEDIA_VIDEO), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("opendir Failed"), std::string::npos);
}

TEST_F(PlaylistTest, EmptyAddAndAllocationFailure) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(SOC_Common_UI_Playlist_Add(SOC_MEDIA_VIDEO), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("add contents empty"), std::string::npos);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track(), nullptr);
  // Stepping in an empty list returns 0, so 0 alone does not prove that there is a current track.
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Next_Track(), 0);

  ASSERT_TRUE(test_write_file("/nand2/video/a.avi", "x"));
  ASSERT_EQ(SOC_Common_UI_Filebrowser_Get_Filelist("/nand2/video", SOC_MEDIA_VIDEO), 1);
  testing::internal::CaptureStdout();
  // Makes the next allocation fail; the 0 below switches this off again before anything else
  // allocates.
  SOC_mem_fail_nth(1);
  EXPECT_EQ(SOC_Common_UI_Playlist_Add(SOC_MEDIA_VIDEO), -1);
  SOC_mem_fail_nth(0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("memory allocation error"), std::string::npos);
  // The failed add must leave no half-made item behind.
  EXPECT_EQ(list()->count, 0);

  // One item per file, even where two extensions match (".rmvb" holds ".rm").
  EXPECT_EQ(SOC_Common_UI_Playlist_Add_File("/nand2/video/x.rmvb", SOC_MEDIA_VIDEO), 1);
  // A refused file returns the unchanged count, here 1, so the result equals that of a successful
  // first add. The overlong path below is refused in the same way.
  EXPECT_EQ(SOC_Common_UI_Playlist_Add_File("/nand2/video/y.txt", SOC_MEDIA_VIDEO), 1);
  std::string too_long = "/nand2/" + std::string(1100, 'v') + ".avi";
  EXPECT_EQ(SOC_Common_UI_Playlist_Add_File(too_long.c_str(), SOC_MEDIA_VIDEO), 1);
}

TEST_F(PlaylistTest, StepsByRepeatMode) {
  add_files(4);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Repeat_Mode(), SOC_REPEAT_ALL);
  // Starts on the last track, where the modes differ: without repeat the step gives -1 and stays
  // on 4, with repeat of all it wraps to 1.
  ASSERT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(4), 0);

  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_NONE);
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Next_Track(), -1);
  EXPECT_EQ(current(), "4.avi");
  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_ALL);
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Next_Track(), 0);
  EXPECT_EQ(current(), "1.avi");
  EXPECT_EQ(list()->current, 1);
  // Wraps backwards from 1 to 4; the next step back is a plain one to 3.
  SOC_Common_UI_Playlist_Set_Prev_Track();
  EXPECT_EQ(current(), "4.avi");
  SOC_Common_UI_Playlist_Set_Prev_Track();
  EXPECT_EQ(current(), "3.avi");

  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_ONE);
  SOC_Common_UI_Playlist_Set_Next_Track();
  SOC_Common_UI_Playlist_Set_Prev_Track();
  EXPECT_EQ(current(), "3.avi");

  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_NONE);
  ASSERT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(1), 0);
  // Without repeat, stepping back from the first track stays there.
  SOC_Common_UI_Playlist_Set_Prev_Track();
  EXPECT_EQ(current(), "1.avi");

  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_RANDOM);
  std::set<int> picked;
  // With four tracks and 200 even picks, the chance of missing one is about 4 * 0.75^200,
  // practically nil, so the check for all four does not fail by bad luck.
  for (int i = 0; i < 200; ++i) {
    SOC_Common_UI_Playlist_Set_Next_Track();
    int index = SOC_Common_UI_Playlist_Get_Current_Track_Index();
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 4);
    EXPECT_EQ(list()->current, index);
    picked.insert(index);
  }
  EXPECT_EQ(picked.size(), 4u);  // seeded once: picks within one second still vary
}

TEST_F(PlaylistTest, RemovalRenumbersAndStaleIndexesAreRefused) {
  add_files(4);
  ASSERT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(3), 0);
  // Valid numbers run from 1 to the count. A refused number leaves the current track as it was.
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(9), -1);
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(0), -1);
  EXPECT_EQ(current(), "3.avi");

  ASSERT_EQ(SOC_Common_UI_Playlist_Del_File("/nand2/video/2.avi"), 0);
  EXPECT_EQ(SOC_Common_UI_Playlist_Del_File("/nand2/video/2.avi"), -1);
  std::vector<std::pair<int, std::string>> order;
  for (DListElmt* e = list()->list.head; e; e = e->next) {
    auto* item = static_cast<soc_playlist_item*>(e->data);
    order.emplace_back(item->index, item->name);
  }
  // The items behind the removed one move down: 3.avi goes from 3 to 2 and 4.avi from 4 to 3.
  EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{1, "1.avi"}, {2, "3.avi"}, {3, "4.avi"}}));
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Total_Track(), 3);
  // The current track does not follow its file: 3.avi was current, but after the removal the index
  // is back at 1.
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track_Index(), 1);
  // The next number is the count plus one, 3 + 1, so a later add continues without a gap.
  EXPECT_EQ(list()->next_index, 4);

  // This index counts from 0, unlike the track numbers, which count from 1.
  list()->deleted_index = 2;  // the third item
  ASSERT_EQ(SOC_Common_UI_Playlist_Del(), 0);
  EXPECT_EQ(SOC_Common_UI_Playlist_Update_Total_Track(), 2);
  EXPECT_EQ(SOC_Common_UI_Playlist_Set_Current_Track(3), -1);

  // All items are of folder 0: the update empties the list.
  EXPECT_EQ(SOC_Common_UI_Playlist_Update(5), 0);
  EXPECT_EQ(SOC_Common_UI_Playlist_Update(0), SOC_PLAYLIST_EMPTY);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track(), nullptr);
  add_files(2);
  ASSERT_EQ(SOC_Common_UI_Playlist_Del_All(), 0);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Total_Track(), 0);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track(), nullptr);
}

TEST_F(PlaylistTest, DevicesAndMediaFolders) {
  SOC_Common_UI_Filebrowser_Device_Init();
  EXPECT_EQ(SOC_Common_UI_Device_Get(0), 2);
  // Devices 0 to 4 exist; the numbers just outside, 5 and -1, are refused.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(SOC_Common_UI_Device_Enable(i, 1), 0);
  EXPECT_EQ(SOC_Common_UI_Device_Enable(5, 1), -1);
  EXPECT_EQ(SOC_Common_UI_Device_Enable(-1, 1), -1);
  EXPECT_EQ(SOC_Common_UI_Device_Get(4), 1);

  tc_brws_create_Folder();
  tc_brws_create_Folder();  // present already: left alone
  for (const char* dir : {"/nand2/record", "/nand2/music", "/nand2/video", "/nand2/photo"}) {
    struct stat st;
    EXPECT_EQ(stat(dir, &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
  }
  ASSERT_TRUE(test_write_file("/nand2/top.avi", "x"));
  EXPECT_EQ(SOC_Common_UI_Filebrowser_Init(0), 1);
  // Only the file directly in the root is listed.
  EXPECT_EQ(names(SOC_Common_UI_Filebrowser_Get_Info()->files, false), std::set<std::string>{"top.avi"});
  EXPECT_STREQ(SOC_Common_UI_Filebrowser_Get_Info()->root, "/nand2/");
}

}  // namespace
