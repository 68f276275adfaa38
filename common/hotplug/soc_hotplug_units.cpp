// The mass-storage gadget's units and the NAND partitions' remounts. Unit files are written
// directly; the constant remount commands go through the device's shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_hotplug.h"
#include "soc_log.h"

namespace {

// Attaches block devices to gadget units by writing "/dev/name" into each unit's file, and
// detaches them by writing a bare newline. The device table holds the attach paths and in-use
// flags: attaching picks a free unit, stores the path, writes the file and then raises the flag,
// while releasing finds the unit again through that path. The remount functions run shell commands
// one after another, each finished before the next starts.
constexpr const char* conLunFile = "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun%d/file";

bool g_nand2_unmounted;

void lun_file(int lun, char* out, size_t size) { snprintf(out, size, conLunFile, lun); }

bool write_lun(int lun, const char* text) {
  char path[96];
  lun_file(lun, path, sizeof path);
  int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    SOC_ERR("can't open %s \n", path);
    return false;
  }
  size_t n = strlen(text);
  bool ok = write(fd, text, n) == (ssize_t)n;
  close(fd);
  if (!ok) SOC_ERR("can't write %s \n", path);
  return ok;
}

// "/name" with a name of [A-Za-z0-9]: what an attach writes after "/dev".
bool attach_path_ok(const char* a) {
  // "/sda1" passes; an empty string, "/", "sda1" and "/a/b" do not.
  if (a[0] != '/' || !a[1]) return false;
  for (const char* p = a + 1; *p; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return false;
  return true;
}

void pause_ms(unsigned ms) {
  const soc_hotplug_params* p = soc_hotplug_bound();
  if (p && p->sleep_ms) p->sleep_ms(ms);
  else usleep(ms * 1000);
}

// Gives the command's exit status, or -1 when it could not be started or did not exit normally.
int run(const char* command) {
  int status = system(command);
  return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int soc_hotplug_lun_attach(int lun) {
  const char* a = soc_hotplug_device_get_lun_attachpath(lun);
  const soc_hotplug_params* p = soc_hotplug_bound();
  if (!p || lun < 0 || lun >= p->lun_count || !attach_path_ok(a)) {
    SOC_ERR("lun%d: attach path refused: %s \n", lun, a);
    return -1;
  }
  // With a 1024-byte path field the log line needs at most 9 + 1023 + 3 + 55 characters and a
  // terminator, 1091 in all, for a one-digit unit.
  char text[1100], path[96];
  lun_file(lun, path, sizeof path);
  snprintf(text, sizeof text, "echo /dev%s > %s", a, path);
  soc_log_info("buf3:%s \n", text);
  snprintf(text, sizeof text, "/dev%s\n", a);
  if (!write_lun(lun, text)) return -1;
  // Raised only after the write succeeded, so a failed attach does not mark the unit as taken.
  soc_hotplug_device_set_avalible_lunnum(lun, 1);
  return 0;
}

int soc_hotplug_lun_clear(int lun) {
  const soc_hotplug_params* p = soc_hotplug_bound();
  if (!p || lun < 0 || lun >= p->lun_count) return -1;
  char path[96];
  lun_file(lun, path, sizeof path);
  soc_log_info("buf3: echo > %s \n", path);
  // The flag drops before the write, so the unit counts as free even when the write fails. The
  // attach path stays stored, but matching ignores it while the flag is 0.
  soc_hotplug_device_set_avalible_lunnum(lun, 0);
  return write_lun(lun, "\n") ? 0 : -1;
}

void soc_hotplug_lun_clear_all() {
  const soc_hotplug_params* p = soc_hotplug_bound();
  for (int lun = 0; p && lun < p->lun_count; ++lun) soc_hotplug_lun_clear(lun);
}

// Returns the unit used, or 0 when none is free, the entry has no path or the attach fails.
int soc_hotplug_lun_attach_device(int index) {
  int lun = soc_hotplug_device_get_avalible_lunnum();
  if (lun == 0) {
    soc_log_info("no free lun: %s not attached \n", soc_hotplug_device_get_block_path(index));
    return 0;
  }
  const char* block = soc_hotplug_device_get_block_path(index);
  // Keeps the last slash: "/dev/block/sda1" gives "/sda1", the form attach_path_ok expects.
  const char* name = strrchr(block, '/');
  if (!name) return 0;
  soc_hotplug_device_set_lun_attachpath(lun, name);
  return soc_hotplug_lun_attach(lun) == 0 ? lun : 0;
}

void soc_hotplug_lun_release_device(int index) {
  const char* block = soc_hotplug_device_get_block_path(index);
  if (!*block) return;
  const soc_hotplug_params* p = soc_hotplug_bound();
  int lun = soc_hotplug_device_get_match_lunnum(block);
  // Filters out both no-match results: 0 when nothing is bound and lun_count when no unit fits.
  if (p && lun > 0 && lun < p->lun_count) soc_hotplug_lun_clear(lun);
}

// 1 when the file names something, 0 when it is empty or starts with a newline, as after a clear,
// and -1 when it cannot be opened or read.
int soc_hotplug_lun_file_state(int lun) {
  char path[96];
  lun_file(lun, path, sizeof path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char c = '\n';
  ssize_t n = read(fd, &c, 1);
  close(fd);
  if (n < 0) return -1;
  return n == 1 && c != '\n' ? 1 : 0;
}

int soc_hotplug_nand2_unmount() {
  run("sync");
  soc_log_info("system(umount /nand2)\n");
  int status = run("umount /nand2");
  // Only exit status 0 counts as unmounted; a failed umount also resets an earlier true.
  g_nand2_unmounted = status == 0;
  return status;
}

void soc_hotplug_nand2_mount() {
  g_nand2_unmounted = false;
  run("mount -o utf8,noatime /dev/ndda2 /nand2");
  pause_ms(100);
  mount_point_check();
}

bool soc_hotplug_nand2_unmounted() { return g_nand2_unmounted; }

void mount_point_check() {
  struct stat st;
  if (stat("/nand2", &st) != 0) {
    soc_log_error("can't get /nand2 state \n");
    return;
  }
  // Not the partition's own file system: the NTFS driver takes it.
  if (st.st_blksize == 1024 && st.st_ctime != 0) run("/usr/bin/ntfs-3g -o utf8,noatime /dev/ndda2 /nand2");
}

void soc_hotplug_interrupt_syncprocess_nand2() {
  soc_hotplug_nand2_unmount();
  soc_hotplug_nand2_mount();
}

// Unlike the nand2 pair, this keeps no unmounted state and makes no file system check; the mount
// runs whatever umount returned.
void soc_hotplug_interrupt_syncprocess_nand1() {
  run("sync");
  soc_log_info("system(umount /nand1)\n");
  run("umount /nand1");
  run("mount -o utf8,noatime /dev/ndda1 /nand1");
}
