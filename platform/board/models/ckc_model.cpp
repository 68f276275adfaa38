// Clock-control model: "/dev/soc-ioctl-ckc". The clock state is one record in "board/ckc.state"
// under the device root, read and written under an exclusive lock on every request; every
// request is appended to "board/ckc.log".
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "../board_held.h"
#include "../board_internal.h"
#include "board/board_ckc.h"
#include "board/board_knob.h"

namespace {

// Keeps a simulated clock controller in one file record that every call loads, uses and writes
// back. A request passes from ckc_ioctl through board_ckc_request into with_state, which holds the
// lock while apply works on the record and the log entry is appended, so log order matches the
// order of state changes. Other functions enter with_state directly to inspect or preset the same
// record. Injected failures live in knobs outside it.
constexpr uint32_t kStateMagic = 0x434b4332;  // "CKC2": the knobs left the record

// The CPU and peripheral buses keep the frequency set apart from the reading that GET requests
// return, so a preset reading leaves the set frequency alone. The record is stored as raw bytes: a
// layout change that keeps the size needs a new magic, or old files would be misread.
struct CkcState {
  uint32_t magic;
  int32_t cpu_freq;
  int32_t cpu_reading;
  int32_t mbus_freq;
  int32_t pbus_freq[BOARD_CKC_PBUS_IDS];
  int32_t pbus_reading[BOARD_CKC_PBUS_IDS];
  int32_t peri_gate[BOARD_CKC_PERI_GATES];
  int32_t ddi_gate[BOARD_CKC_DDI_GATES];
  int32_t etc_sel;
};

// The board after power-on: CPU 486 MHz, memory bus 280 MHz, every gate enabled.
CkcState default_state() {
  CkcState s{};
  s.magic = kStateMagic;
  s.cpu_freq = 4860000;
  // The reading sits one unit below the frequency set, as after SET_CPU: 4860000 reads back as
  // 4859999.
  s.cpu_reading = s.cpu_freq - 1;
  s.mbus_freq = 2800000;
  for (int& g : s.peri_gate) g = 1;
  return s;
}

// Peripheral-bus readings come back rounded to 10 kHz (754285 reads 754300).
int32_t pbus_reading_of(int32_t freq) { return (freq + 50) / 100 * 100; }

// "" without a root, so that nothing is made outside one.
std::string root_file(const char* rel) {
  char path[PATH_MAX];
  return board_root_path(rel, path, sizeof path) == 0 ? path : "";
}

// Runs fn on the state under the lock and writes it back; fn's result is returned.
template <typename Fn>
int with_state(Fn fn) {
  int fd = board_state_lock("ckc.state");
  if (fd < 0) return -1;
  CkcState s;
  // An absent, short or differently tagged record is replaced by the power-on state, which the
  // write below then stores, even when fn only reads.
  if (board_state_read(fd, &s, sizeof s) != static_cast<ssize_t>(sizeof s) || s.magic != kStateMagic) s = default_state();
  int saved_errno = 0;
  int rc = fn(s);
  // Writing and unlocking may change errno, so the reason fn failed is kept and restored last.
  if (rc < 0) saved_errno = errno;
  if (board_state_write(fd, &s, sizeof s) != 0) rc = -1;
  board_state_unlock(fd);
  if (saved_errno) errno = saved_errno;
  return rc;
}

// A failed append is only reported on stderr; the request's own result stands.
void log_request(unsigned long code, int result, const ckc_ioctl_record& rec) {
  board_ckc_log_entry e{static_cast<uint32_t>(code), result, rec};
  if (*board_root() && board_log_append("board/ckc.log", &e, sizeof e) != 0) perror("board: clock log");
}

bool id_ok(int32_t id, int count) { return id >= 0 && id < count; }

int apply(CkcState& s, unsigned long code, ckc_ioctl_record* rec) {
  // Taken under the state's lock, so one request of the device fails.
  unsigned long fail = static_cast<uint32_t>(board_knob_long("ckc", "fail_next", 0));
  // Zero means no failure is armed. A matching request clears the knob and fails once with EIO
  // before touching the state; requests with other codes leave it armed.
  if (fail != 0 && fail == code) {
    board_knob_clear("ckc", "fail_next");
    errno = EIO;
    return -1;
  }
  switch (code) {
    case CKC_IOCTL_SET_PERI:
    case CKC_IOCTL_GET_PERI:
      // An id outside its table breaks out of the switch to the shared EINVAL exit; handled
      // requests return 0 from inside.
      if (!id_ok(rec->peri_id, BOARD_CKC_PERI_GATES)) break;
      if (code == CKC_IOCTL_SET_PERI)
        s.peri_gate[rec->peri_id] = rec->enable;
      else
        rec->gate_state = s.peri_gate[rec->peri_id];
      return 0;
    case CKC_IOCTL_GET_CPU:
      rec->cur_cpu = s.cpu_reading;
      return 0;
    case CKC_IOCTL_GET_MBUS:
      rec->cur_mbus = s.mbus_freq;
      return 0;
    case CKC_IOCTL_GET_PBUS:
      if (!id_ok(rec->pbus_id, BOARD_CKC_PBUS_IDS)) break;
      rec->cur_pbus = s.pbus_reading[rec->pbus_id];
      return 0;
    case CKC_IOCTL_SET_CPU:
      s.cpu_freq = rec->cpu_freq;
      s.cpu_reading = rec->cpu_freq - 1;
      return 0;
    case CKC_IOCTL_SET_MBUS:
      s.mbus_freq = rec->mbus_freq;
      return 0;
    case CKC_IOCTL_SET_PBUS:
      if (!id_ok(rec->pbus_id, BOARD_CKC_PBUS_IDS)) break;
      s.pbus_freq[rec->pbus_id] = rec->pbus_freq;
      // Only the reading is rounded: setting 754285 gives (754285 + 50) / 100 * 100 = 754300,
      // while pbus_freq keeps 754285.
      s.pbus_reading[rec->pbus_id] = pbus_reading_of(rec->pbus_freq);
      return 0;
    case CKC_IOCTL_SET_DDI:
    case CKC_IOCTL_GET_DDI:
      if (!id_ok(rec->ddi_id, BOARD_CKC_DDI_GATES)) break;
      if (code == CKC_IOCTL_SET_DDI)
        s.ddi_gate[rec->ddi_id] = rec->enable;
      else
        rec->gate_state = s.ddi_gate[rec->ddi_id];
      return 0;
    case CKC_IOCTL_SET_ETC:
      s.etc_sel = rec->etc_sel;
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
  errno = EINVAL;
  return -1;
}

// The eventfd merely supplies a real descriptor to hand out; ckc_ioctl ignores its number.
int ckc_open(const char*, int) {
  if (board_knob_on("ckc", "fail_open")) {
    errno = ENODEV;
    return -1;
  }
  return eventfd(0, EFD_CLOEXEC);
}

int ckc_ioctl(int, unsigned long request, void* arg) {
  if (!arg) {
    errno = EFAULT;
    return -1;
  }
  return board_ckc_request(request, static_cast<ckc_ioctl_record*>(arg));
}

const board_model ckc_model = {"/dev/soc-ioctl-ckc", ckc_open, ckc_ioctl, nullptr, nullptr, nullptr};
BOARD_MODEL(ckc_model)

}  // namespace

// rec must not be null, since it is logged even when apply fails; ckc_ioctl checks this for device
// callers. Logging follows apply so that the entry holds the result and any values filled in, and
// errno is put back because logging may change it.
int board_ckc_request(unsigned long code, ckc_ioctl_record* rec) {
  return with_state([&](CkcState& s) {
    int rc = apply(s, code, rec);
    int err = errno;
    log_request(code, rc, *rec);
    errno = err;
    return rc;
  });
}

// Returns the frequency set, not the reading, or -1 when the state cannot be locked or written.
int board_ckc_cpu_freq() {
  return with_state([](CkcState& s) { return s.cpu_freq; });
}

int board_ckc_mbus_freq() {
  return with_state([](CkcState& s) { return s.mbus_freq; });
}

int board_ckc_pbus_freq(int pbus_id) {
  if (!id_ok(pbus_id, BOARD_CKC_PBUS_IDS)) return 0;
  return with_state([&](CkcState& s) { return s.pbus_freq[pbus_id]; });
}

void board_ckc_set_cpu_freq(int freq) {
  with_state([&](CkcState& s) {
    s.cpu_freq = freq;
    s.cpu_reading = freq - 1;
    return 0;
  });
}

void board_ckc_set_mbus_freq(int freq) {
  with_state([&](CkcState& s) {
    s.mbus_freq = freq;
    return 0;
  });
}

void board_ckc_fail_next(unsigned long code) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", static_cast<uint32_t>(code));
  board_knob_set("ckc", "fail_next", code ? text : nullptr);
}

void board_ckc_fail_open(bool fail) { board_knob_set_on("ckc", "fail_open", fail); }

// The raw reading holds until the next CPU frequency set, which derives it anew.
void board_ckc_preset_cpu_reading(int raw) {
  with_state([&](CkcState& s) {
    s.cpu_reading = raw;
    return 0;
  });
}

void board_ckc_preset_pbus_reading(int pbus_id, int raw) {
  if (!id_ok(pbus_id, BOARD_CKC_PBUS_IDS)) return;
  with_state([&](CkcState& s) {
    s.pbus_reading[pbus_id] = raw;
    return 0;
  });
}

// Copies entries from the start of the log, stopping at max or at the first incomplete record; a
// log that cannot be opened gives 0.
size_t board_ckc_log(board_ckc_log_entry* out, size_t max) {
  int fd = __real_open(root_file("board/ckc.log").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t n = 0;
  while (n < max && read(fd, &out[n], sizeof out[n]) == static_cast<ssize_t>(sizeof out[n])) ++n;
  __real_close(fd);
  return n;
}
