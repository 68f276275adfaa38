// Physical memory of the board: the sparse "/dev/mem" file, the table of this process's
// mappings of it (kept by the mmap wrap, board_wrap_mem.cpp), and the models' register windows.
#include "board/board_mem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board_internal.h"
#include "board/board_knob.h"
#include "board_mem_map.h"

extern "C" {
// The linker's --wrap names for the unwrapped calls. board_mem_ptr uses them so that its own view
// of the whole memory never enters g_Maps.
void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off);
int __real_munmap(void* addr, size_t len);
}

namespace {

struct MemRange {
  uint32_t base;
  uint32_t size;
};

// What a "/dev/mem" mapping may cover besides the models' windows: RAM and the chip's
// register windows (plain memory until a model claims them).
constexpr MemRange conMemRanges[] = {
    {BOARD_VCODEC_BASE, BOARD_VCODEC_MIB << 20},
    {BOARD_FB_BASE, BOARD_FB_SIZE},
    {0xF0004000u, 0x1000},  // graphic bus configuration
    {0xF0010000u, 0x1000},  // 2D engine
    {0xF0210000u, 0x1000},  // scaler channel 0
    {0xF0220000u, 0x1000},  // scaler channel 1
    {0xF0251000u, 0x1000},  // scaler power and reset, display-bus configuration
    {0xF0252000u, 0x2000},  // VIQE
    {0xF0400000u, 0x1000},
    {0xF0401000u, 0x1000},
    {0xF0700000u, 0x2000},  // video codec
    {0xF0702000u, 0x1000},  // video bus configuration
    {0xF0720000u, 0x1000},  // JPEG encoder
};
// The sum is taken in 64 bits because a region ending at the top of the address space would wrap
// to a small number in 32.
static_assert(uint64_t{BOARD_VCODEC_BASE} + (uint64_t{BOARD_VCODEC_MIB} << 20) <= BOARD_MEM_SIZE);

constexpr size_t kMaxWindows = 32;
// Holds the registered pointers, not copies, so a window must stay alive as long as registers are
// accessed. No lock guards the table.
const board_reg_window* g_Windows[kMaxWindows];
size_t g_WindowCount;

// One contiguous piece: byte va + n of this process is physical address phys + n, for n below len.
struct Mapping {
  uintptr_t va;
  size_t len;
  uint32_t phys;
};
std::mutex g_MapLock;
std::vector<Mapping> g_Maps;

std::mutex g_WholeLock;
// The root that g_Whole was mapped for; both change together under g_WholeLock.
std::string g_WholeRoot;
unsigned char* g_Whole;

// "" without a root, so that nothing is made outside one.
std::string root_file(const char* rel) {
  char path[PATH_MAX];
  return board_root_path(rel, path, sizeof path) == 0 ? path : "";
}

bool inside(uint64_t off, uint64_t len, uint32_t base, uint32_t size) {
  return off >= base && off + len <= uint64_t{base} + size;
}

// The range must fit into a single entry, as neighbours are not joined. 0xF0400000 with length
// 0x2000 fails although 0xF0401000 is listed too, unless one model window covers both pages.
bool range_emulated(uint64_t off, uint64_t len) {
  if (len == 0 || off + len > BOARD_MEM_SIZE) return false;
  for (const MemRange& r : conMemRanges)
    if (inside(off, len, r.base, r.size)) return true;
  for (size_t i = 0; i < g_WindowCount; ++i)
    if (inside(off, len, g_Windows[i]->base, g_Windows[i]->size)) return true;
  return false;
}

// All four bytes of the register must lie in the window. Where windows overlap, the one registered
// first wins; nullptr means plain memory.
const board_reg_window* window_of(uint32_t phys) {
  for (size_t i = 0; i < g_WindowCount; ++i)
    if (inside(phys, 4, g_Windows[i]->base, g_Windows[i]->size)) return g_Windows[i];
  return nullptr;
}

// The root's sparse file, recognised by its inode (the fd came through the board's routing).
bool is_board_mem(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || !*board_root()) return false;
  struct stat mem;
  // Device and inode together identify a file, so the path used to open it does not matter.
  return __real_stat(root_file("dev/mem").c_str(), &mem) == 0 && mem.st_dev == st.st_dev && mem.st_ino == st.st_ino;
}

// The host's memory devices (mem, kmem, port) are never mapped, whatever opened them.
bool is_host_mem(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
         (minor(st.st_rdev) == 1 || minor(st.st_rdev) == 2 || minor(st.st_rdev) == 4);
}

// Cuts [va, va + len) out of the table and keeps what sticks out on either side. With an entry at
// 0x10000, length 0x4000, physical P, forgetting 0x1000 bytes at 0x11000 leaves 0x1000 bytes at
// 0x10000 for P and 0x2000 bytes at 0x12000 for P + 0x2000.
void forget_range(uintptr_t va, size_t len) {
  std::lock_guard<std::mutex> lock(g_MapLock);
  uintptr_t end = va + len;
  std::vector<Mapping> kept;
  for (const Mapping& m : g_Maps) {
    uintptr_t mend = m.va + m.len;
    if (mend <= va || m.va >= end) {
      kept.push_back(m);
      continue;
    }
    if (m.va < va) kept.push_back({m.va, va - m.va, m.phys});
    if (mend > end) kept.push_back({end, mend - end, static_cast<uint32_t>(m.phys + (end - m.va))});
  }
  g_Maps.swap(kept);
}

// The file is opened for each write in append mode, so processes sharing a root add to one trace.
// The line format must match the fscanf in board_reg_trace_read.
void trace_write(uint32_t phys, uint32_t value) {
  if (!getenv(BOARD_REG_TRACE_ENV)) return;
  int fd = __real_open(root_file("board/reg.trace").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[40];
  int n = snprintf(line, sizeof line, "w %08" PRIx32 " %08" PRIx32 "\n", phys, value);
  if (write(fd, line, n) != n) perror("board: register trace");
  __real_close(fd);
}

// The refused ranges: the knob mem.refused, words "base+size" in hex.
bool range_refused(uint64_t off, uint64_t len) {
  char list[512];
  if (!board_knob_get("mem", "refused", list, sizeof list)) return false;
  char* save = nullptr;
  for (char* w = strtok_r(list, " ,", &save); w; w = strtok_r(nullptr, " ,", &save)) {
    unsigned base, size;
    // Both ranges are half-open, so touching is no overlap: with "2000+1000" refused, offset
    // 0x1000 and length 0x1000 still passes. Words that do not parse are skipped.
    if (sscanf(w, "%x+%x", &base, &size) == 2 && off < uint64_t{base} + size && off + len > base) return true;
  }
  return false;
}

// A null text removes the file, and a file already absent counts as success.
int put_text(const std::string& path, const char* text) {
  if (!text) return __real_unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -1;
  FILE* f = __real_fopen(path.c_str(), "w");
  if (!f) return -1;
  bool ok = fputs(text, f) >= 0;
  // fclose runs even after a failed fputs, and its result counts because buffered text may reach
  // the file only here.
  return __real_fclose(f) == 0 && ok ? 0 : -1;
}

// "/dev/mem" is routed to the root's sparse file before any model is asked; this record only
// lays out the files that describe the codec region in every new root.
void mem_setup(const char* root) {
  // The two files differ in form: the address is hex with 0x, the size a decimal count of MiB.
  char addr[16], size[16];
  snprintf(addr, sizeof addr, "0x%x\n", BOARD_VCODEC_BASE);
  snprintf(size, sizeof size, "%u\n", BOARD_VCODEC_MIB);
  std::string dir = std::string(root) + "/proc/soc/";
  if (put_text(dir + "vcodec_addr", addr) != 0 || put_text(dir + "vcodec_size", size) != 0)
    perror("board: codec region files");
}

int mem_open(const char*, int) {
  errno = ENODEV;
  return -1;
}

const board_model mem_model = {"/dev/mem", mem_open, nullptr, nullptr, nullptr, mem_setup};
BOARD_MODEL(mem_model)

}  // namespace

// A null text deletes the matching file. The size is touched only once the address has succeeded.
int board_mem_set_vcodec(const char* addr_text, const char* size_text) {
  if (!*board_root()) {
    errno = ENOENT;
    return -1;
  }
  return put_text(root_file("proc/soc/vcodec_addr"), addr_text) == 0 &&
                 put_text(root_file("proc/soc/vcodec_size"), size_text) == 0
             ? 0
             : -1;
}

// Writes the "base+size" form that range_refused parses. It is consulted only when a mapping is
// checked, so mappings already made stay usable.
int board_mem_set_refused(uint32_t base, uint32_t size, bool on) {
  char word[24];
  snprintf(word, sizeof word, "%x+%x", base, size);
  return board_knob_set_word("mem", "refused", word, on);
}

void board_reg_window_register(const board_reg_window* window) {
  if (g_WindowCount == kMaxWindows) {
    fprintf(stderr, "board: too many register windows (%s)\n", window->name);
    abort();
  }
  g_Windows[g_WindowCount++] = window;
}

bool board_mem_phys(const volatile void* addr, uint32_t* phys) {
  uintptr_t va = reinterpret_cast<uintptr_t>(addr);
  std::lock_guard<std::mutex> lock(g_MapLock);
  for (const Mapping& m : g_Maps) {
    // Comparing the distance with len avoids forming va + len, which could wrap. For an entry at
    // 0x10000 with physical 0xF0010000, address 0x10024 gives 0xF0010024.
    if (va >= m.va && va - m.va < m.len) {
      *phys = static_cast<uint32_t>(m.phys + (va - m.va));
      return true;
    }
  }
  return false;
}

// An address outside the table, or in a window without a read hook, is read as ordinary memory.
// The map lock is already released when the hook runs, so the hook may call board_mem_phys itself.
uint32_t board_reg_read(const volatile void* addr) {
  volatile uint32_t* reg = static_cast<volatile uint32_t*>(const_cast<volatile void*>(addr));
  uint32_t phys;
  if (board_mem_phys(addr, &phys)) {
    const board_reg_window* w = window_of(phys);
    if (w && w->read) return w->read(phys, reg);
  }
  return *reg;
}

void board_reg_write(volatile void* addr, uint32_t value) {
  volatile uint32_t* reg = static_cast<volatile uint32_t*>(addr);
  uint32_t phys;
  if (!board_mem_phys(addr, &phys)) {
    *reg = value;
    return;
  }
  // Traced before the hook runs, so register writes the hook makes through board_reg_write come
  // later in the trace.
  trace_write(phys, value);
  const board_reg_window* w = window_of(phys);
  if (w && w->write)
    w->write(phys, value, reg);
  else
    *reg = value;
}

// The view is mapped on first use and again when the root changes. That change unmaps the old
// view, so pointers from earlier calls must not be kept across it.
void* board_mem_ptr(uint32_t phys, uint32_t size) {
  if (uint64_t{phys} + size > BOARD_MEM_SIZE) return nullptr;
  std::lock_guard<std::mutex> lock(g_WholeLock);
  if (!g_Whole || g_WholeRoot != board_root()) {
    char path[4096];
    // Routing also creates and sizes the sparse file if needed, so the open below finds it.
    if (board_route("/dev/mem", path, sizeof path, nullptr) != BOARD_ROUTE_ROOT) return nullptr;
    int fd = __real_open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // MAP_SHARED makes writes through this view visible to every other shared mapping of the same
    // file.
    void* p = __real_mmap(nullptr, BOARD_MEM_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd, 0);
    __real_close(fd);
    if (p == MAP_FAILED) return nullptr;
    // The old view goes only after the new one exists; a failure above leaves g_Whole and
    // g_WholeRoot a matching pair.
    if (g_Whole) __real_munmap(g_Whole, BOARD_MEM_SIZE);
    g_Whole = static_cast<unsigned char*>(p);
    g_WholeRoot = board_root();
  }
  return g_Whole + phys;
}

// Returns the oldest writes first and stops at max or at the first line that does not parse.
// Without a trace file the count is 0.
size_t board_reg_trace_read(board_reg_access* out, size_t max) {
  FILE* f = __real_fopen(root_file("board/reg.trace").c_str(), "r");
  if (!f) return 0;
  size_t n = 0;
  unsigned phys, value;
  while (n < max && fscanf(f, "w %x %x\n", &phys, &value) == 2) out[n++] = {phys, value};
  __real_fclose(f);
  return n;
}

bool board_mem_map_check(int fd, size_t len, off_t offset, int flags, bool* is_mem) {
  *is_mem = false;
  struct stat st;
  // Nothing to judge here: anonymous mappings have no file, and a bad descriptor is left for mmap
  // itself to report.
  if (fd < 0 || (flags & MAP_ANONYMOUS) || fstat(fd, &st) != 0) return true;
  if (is_host_mem(st)) {
    fprintf(stderr, "board: refused a mapping of the host's memory device\n");
    errno = EACCES;
    return false;
  }
  *is_mem = is_board_mem(st);
  // The sign is tested before the cast, which would turn a negative offset into a huge one.
  if (*is_mem && (offset < 0 || !range_emulated(static_cast<uint64_t>(offset), len))) {
    fprintf(stderr, "board: /dev/mem mapping of 0x%llx (+0x%zx) lies in no emulated range\n",
            static_cast<unsigned long long>(offset), len);
    errno = EINVAL;
    return false;
  }
  if (*is_mem && range_refused(static_cast<uint64_t>(offset), len)) {
    errno = EACCES;
    return false;
  }
  return true;
}

void board_mem_mapped(void* addr, size_t len, off_t offset, bool is_mem) {
  // Done for ordinary mappings too, or a stale entry would make their addresses look like
  // registers. It takes g_MapLock itself, so it must run before the lock below.
  forget_range(reinterpret_cast<uintptr_t>(addr), len);  // MAP_FIXED may replace an entry
  if (!is_mem) return;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::lock_guard<std::mutex> lock(g_MapLock);
  // The kernel maps whole pages, so the length is rounded up: with 4096-byte pages, 0x1001 becomes
  // 0x2000.
  g_Maps.push_back({reinterpret_cast<uintptr_t>(addr), (len + page - 1) / page * page, static_cast<uint32_t>(offset)});
}

void board_mem_unmapped(void* addr, size_t len) { forget_range(reinterpret_cast<uintptr_t>(addr), len); }
