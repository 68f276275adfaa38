// The file-browser scan and the standard media folders.
#include "soc_filebrws.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

// The start folder has depth 0, and folders found at depth 16 are listed but not entered.
constexpr int conMaxDepth = 16;
constexpr int conDeviceWords = 10;
constexpr int conDeviceBase = 5;

// The scan passes use this without a check, so they may run only after
// SOC_Common_UI_Filebrowser_List_Init has succeeded.
soc_filebrws_info* g_brws;
int g_device[conDeviceWords];

// Folders never listed (their files are, unless the file filter below drops them).
constexpr const char* conHiddenFolders[] = {"/RECYCLER/", "/System Volume Information/", "/recycler/", "/Recycled/"};
// Shorter than the folder list, so files in "/recycler/" are still listed while those in
// "/RECYCLER/" are not.
constexpr const char* conHiddenFiles[] = {"/RECYCLER/", "/System Volume Information"};

template <size_t N>
bool path_has(const char* path, const char* const (&parts)[N]) {
  for (const char* p : parts)
    if (strstr(path, p)) return true;
  return false;
}

void entry_free(void* data) { SOC_free(data); }

// folder + name (+ "/") as one path: false when it would not fit the entry.
bool join(char (&out)[conSocBrwsPath], const char* folder, const char* name, bool slash) {
  int n = snprintf(out, sizeof out, "%s%s%s", folder, name, slash ? "/" : "");
  // snprintf returns the full length it needed, so 1023 characters fit and 1024 means the path was
  // cut.
  return n > 0 && n < (int)sizeof out;
}

// The caller owns the entry until a list accepts it; after that entry_free releases it with the
// list.
soc_scan_entry* entry_new(const char* name, const char* path, int32_t folder) {
  auto* e = static_cast<soc_scan_entry*>(SOC_calloc(1, sizeof(soc_scan_entry)));
  if (!e) return nullptr;
  snprintf(e->name, sizeof e->name, "%s", name);
  snprintf(e->path, sizeof e->path, "%s", path);
  e->folder = folder;
  return e;
}

// Closes the directory on every way out of a pass. Copying is barred because two holders would
// close the same stream twice.
struct dir_hold {
  explicit dir_hold(const char* path) : dir(opendir(path)) {}
  ~dir_hold() {
    if (dir) closedir(dir);
  }
  dir_hold(const dir_hold&) = delete;
  dir_hold& operator=(const dir_hold&) = delete;
  DIR* dir;
};

enum class scan_result { failed = 0, done = 1 };

scan_result scan(const char* folder, int kind, int depth);

// Folders: listed (unless hidden) and, for a recursive kind, descended into.
scan_result folder_pass(const char* folder, int kind, int depth) {
  dir_hold d(folder);
  if (!d.dir) return scan_result::failed;
  while (dirent* de = readdir(d.dir)) {
    // Also drops "." and "..", which would otherwise send the recursion back into the same folder
    // or its parent.
    if (de->d_name[0] == '.') continue;
    char path[conSocBrwsPath];
    if (!join(path, folder, de->d_name, true)) continue;  // too long: skipped
    // The slash is cut for lstat, because a path ending in "/" would resolve a link to its target
    // folder. The join has already made sure there is room to put it back.
    path[strlen(path) - 1] = '\0';
    struct stat st;
    if (lstat(path, &st) != 0) {
      soc_log_info("stat failed\n");
      return scan_result::failed;
    }
    if (!S_ISDIR(st.st_mode)) continue;  // links are never followed
    strcat(path, "/");
    soc_scan_entry* e = entry_new(de->d_name, path, 1);
    if (!e) {
      soc_log_info("malloc error \n");
      break;
    }
    if (path_has(path, conHiddenFolders)) {
      soc_log_info("add next element failed, exception free\n");
      SOC_free(e);
    } else {
      // Numbers follow the scan order, subfolders before a folder's own files. In a video scan of
      // a folder holding "a/x.avi" and "y.avi", a gets 0, x.avi 1 and y.avi 2.
      e->number = g_brws->counter++;
      if (dlist_insert_nextelmt(&g_brws->folders, g_brws->folders.tail, e) != 0) SOC_free(e);
    }
    // Hidden folders are entered too, and a failed subfolder does not fail its parent.
    if (kind != SOC_MEDIA_FLAT && depth < conMaxDepth) scan(path, kind, depth + 1);
  }
  return scan_result::done;
}

// Regular files: numbered, and listed for the flat, the video and the picture kinds (pictures
// not under "/image_res/").
scan_result file_pass(const char* folder, int kind) {
  dir_hold d(folder);
  if (!d.dir) return scan_result::failed;
  while (dirent* de = readdir(d.dir)) {
    if (de->d_name[0] == '.') continue;
    char path[conSocBrwsPath];
    if (!join(path, folder, de->d_name, false)) continue;
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    soc_scan_entry* e = entry_new(de->d_name, path, 0);
    if (!e) {
      soc_log_info("malloc error \n");
      break;
    }
    // The number is taken before the filter, so files left out leave gaps in the listed numbers.
    e->number = g_brws->counter++;
    bool listed = (kind == SOC_MEDIA_FLAT || kind == SOC_MEDIA_VIDEO || kind == SOC_MEDIA_PHOTO) &&
                  !path_has(path, conHiddenFiles) && !(kind == SOC_MEDIA_PHOTO && strstr(path, "/image_res/"));
    if (!listed) {
      SOC_free(e);
      continue;
    }
    if (dlist_insert_nextelmt(&g_brws->files, g_brws->files.tail, e) != 0) {
      SOC_free(e);
      return scan_result::done;
    }
  }
  return scan_result::done;
}

scan_result scan(const char* path, int kind, int depth) {
  char folder[conSocBrwsPath];
  size_t n = strlen(path);
  // The passes append names directly, so the folder must end in "/". An empty path becomes "/",
  // the root.
  if (!join(folder, path, "", n == 0 || path[n - 1] != '/')) return scan_result::failed;
  {
    dir_hold probe(folder);
    if (!probe.dir) {
      soc_log_info("opendir Failed\n");
      return scan_result::failed;
    }
  }
  if (folder_pass(folder, kind, depth) == scan_result::failed) return scan_result::failed;
  return file_pass(folder, kind);
}

// Gives 1 when created, 0 when the path already exists as anything at all, and -1 on failure. Only
// the last level is made, so the parent must exist.
int make_folder(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0) return 0;
  if (mkdir(path, 0755) != 0) {
    soc_log_info("mkdir fail\n");
    return -1;
  }
  sync();
  return 1;
}

}  // namespace

soc_filebrws_info* SOC_Common_UI_Filebrowser_Get_Info() { return g_brws; }

int SOC_Common_UI_Filebrowser_List_Init() {
  // Frees any earlier record, so pointers from SOC_Common_UI_Filebrowser_Get_Info do not survive
  // another init.
  SOC_Common_UI_Filebrowser_List_Deinit();
  g_brws = static_cast<soc_filebrws_info*>(SOC_calloc(1, sizeof(soc_filebrws_info)));
  if (!g_brws) return -1;
  dlist_init(&g_brws->folders, entry_free);
  dlist_init(&g_brws->files, entry_free);
  dlist_init(&g_brws->third, entry_free);
  return 0;
}

void SOC_Common_UI_Filebrowser_List_Deinit() {
  if (!g_brws) return;
  // The lists live inside the record, so they go before it. Clearing the pointer lets a second
  // call return at once.
  dlist_destroy(&g_brws->folders);
  dlist_destroy(&g_brws->files);
  dlist_destroy(&g_brws->third);
  SOC_free(g_brws->building);
  SOC_free(g_brws);
  g_brws = nullptr;
}

// Success is 1, the scan's result; 0 means "/nand2/" could not be read and -1 that memory ran out.
int SOC_Common_UI_Filebrowser_Init(int) {
  SOC_Common_UI_Filebrowser_Device_Init();
  if (SOC_Common_UI_Filebrowser_List_Init() != 0) return -1;
  snprintf(g_brws->root, sizeof g_brws->root, "/nand2/");
  snprintf(g_brws->second, sizeof g_brws->second, "/nand2/");
  return SOC_Common_UI_Filebrowser_Get_Filelist("/nand2/", SOC_MEDIA_FLAT);
}

// Lists and counter are not reset, so a second scan appends to the first.
int SOC_Common_UI_Filebrowser_Get_Filelist(const char* path, int kind) {
  if (!g_brws || !path) return 0;
  return (int)scan(path, kind, 0);
}

int SOC_Common_UI_Filebrowser_Get_Dirlist() { return 0; }

// Changes only a to z and copies other bytes as they are. The output needs the text's length plus
// 1.
void SOC_Common_UI_String_Upper(const char* text, char* out) {
  for (; *text; ++text, ++out) *out = *text >= 'a' && *text <= 'z' ? (char)(*text - 'a' + 'A') : *text;
  *out = '\0';
}

void SOC_Common_UI_Filebrowser_Device_Init() {
  for (int i = 0; i < 5; ++i) g_device[conDeviceBase + i] = 0;
  g_device[conDeviceBase] = 2;
}

int SOC_Common_UI_Device_Enable(int index, int value) {
  if (index < 0 || index > 4) return -1;
  g_device[conDeviceBase + index] = value;
  return 0;
}

// A bad index gives 0, the same as a device word that is 0.
int SOC_Common_UI_Device_Get(int index) { return index < 0 || index > 4 ? 0 : g_device[conDeviceBase + index]; }

// Results are dropped, so one failure does not stop the folders after it.
void tc_brws_create_Folder() {
  tc_brws_create_RecFolder();
  tc_brws_create_MusicFolder();
  tc_brws_create_VideoFolder();
  tc_brws_create_PhotoFolder();
}

int tc_brws_create_RecFolder() { return make_folder("/nand2/record"); }
int tc_brws_create_MusicFolder() { return make_folder("/nand2/music"); }
int tc_brws_create_VideoFolder() { return make_folder("/nand2/video"); }
int tc_brws_create_PhotoFolder() { return make_folder("/nand2/photo"); }
