// ALSA external control plugin "soccard": the mixer of the device's card "default". Values
// live in a file under the device root, so every process of a run (and a test) sees what
// another wrote; without a device root they live in the open handle only.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "sound/sound.h"
#include "sound_plugin_conf.h"

namespace {

// ALSA's element value holds at most 128 integers.
constexpr unsigned conMaxValues = 128;

// Describes one element. Its position in mixer::controls is the key ALSA passes back, while numid
// identifies it to callers and in the values file, so numids may have gaps.
struct control {
  unsigned numid;
  int type;  // SND_CTL_ELEM_TYPE_INTEGER or SND_CTL_ELEM_TYPE_BOOLEAN
  unsigned count;
  long min, max;
  std::string name;
};

// The device's mixer: the output volume at element 1 and the recorder's input routing
// switches at 4, 6 and 11.
std::vector<control> default_controls() {
  return {
      {1, SND_CTL_ELEM_TYPE_INTEGER, 2, 0, 127, "Master Playback Volume"},
      {4, SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, "Input Route 4 Switch"},
      {6, SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, "Input Route 6 Switch"},
      {11, SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, "Input Route 11 Switch"},
  };
}

// "numid:int:count:min:max" or "numid:bool:count", comma separated.
bool parse_controls(const char* text, std::vector<control>& out) {
  out.clear();
  std::string all(text);
  size_t pos = 0;
  // The comparison includes the end of the text, so an empty list or a trailing comma yields an
  // empty item, which is refused.
  while (pos <= all.size()) {
    size_t end = all.find(',', pos);
    std::string item = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    control c{};
    char type[8] = {};
    // The width 7 leaves room for the terminator in type. "4:bool:1" fills 3 fields and
    // "1:int:2:0:127" fills 5; an int with a missing bound gives 4 and is refused.
    int n = sscanf(item.c_str(), "%u:%7[a-z]:%u:%ld:%ld", &c.numid, type, &c.count, &c.min, &c.max);
    if (n >= 3 && strcmp(type, "bool") == 0) {
      c.type = SND_CTL_ELEM_TYPE_BOOLEAN;
      c.min = 0;
      c.max = 1;
    } else if (n == 5 && strcmp(type, "int") == 0 && c.min <= c.max) {
      c.type = SND_CTL_ELEM_TYPE_INTEGER;
    } else {
      return false;
    }
    // Zero is kept out because mixer_find_elem takes numid 0 to mean a search by name.
    if (c.numid == 0 || c.count == 0 || c.count > conMaxValues) return false;
    c.name = "Control ";
    c.name += std::to_string(c.numid);
    out.push_back(c);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return !out.empty();
}

// One open handle. ext lies inside it, and its private_data points back here, which is how the
// callbacks reach the controls.
struct mixer {
  snd_ctl_ext_t ext{};
  std::vector<control> controls;
  std::string file;                                  // "" without a device root
  std::map<unsigned, std::vector<long>> in_memory;   // used without a file
};

using values_t = std::map<unsigned, std::vector<long>>;

// Reads lines such as "1 64 64" into {1: {64, 64}}. A line that does not start with a number is
// skipped, and a later line for the same numid replaces the earlier one.
values_t parse_values(const std::string& text) {
  values_t v;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    char* p = line.data();
    char* next = nullptr;
    unsigned long numid = strtoul(p, &next, 10);
    if (next != p) {
      std::vector<long> vals;
      // strtol leaves next at p when no number follows, which ends the line's values.
      for (p = next;; p = next) {
        long x = strtol(p, &next, 10);
        if (next == p) break;
        vals.push_back(x);
      }
      v[unsigned(numid)] = vals;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return v;
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
  return s;
}

// Runs fn on the values under an exclusive lock of the file; true when fn changed them.
template <typename Fn>
int with_values(mixer* m, bool write, Fn fn) {
  // Here fn works on the handle's own map directly, so its changes stay without being written out.
  if (m->file.empty()) {
    fn(m->in_memory);
    return 0;
  }
  int fd = open(m->file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // With O_CREAT, ENOENT means that a directory is missing. Only the last level is created, and
  // the second open decides whether that was enough.
  if (fd < 0 && errno == ENOENT) {
    // A device root laid out without the board's folder yet.
    std::string dir = m->file.substr(0, m->file.rfind('/'));
    mkdir(dir.c_str(), 0755);
    fd = open(m->file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) return -errno;
  // A writer holds the exclusive lock from before the read until after the write, so two processes
  // that set different elements do not undo each other's change. Readers share the lock and never
  // see the file half written.
  flock(fd, write ? LOCK_EX : LOCK_SH);
  values_t v = parse_values(read_all(fd));
  fn(v);
  int err = 0;
  // The whole map is written back, including values of elements this handle does not list. Without
  // write, whatever fn did to v is dropped.
  if (write) {
    std::string out;
    for (const auto& [numid, vals] : v) {
      out += std::to_string(numid);
      for (long x : vals) {
        out += ' ';
        out += std::to_string(x);
      }
      out += '\n';
    }
    // Truncating first removes the tail of a longer old text. pwrite gives its own offset because
    // read_all has left the file position at the end.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, out.data(), out.size(), 0) != ssize_t(out.size())) err = -EIO;
  }
  flock(fd, LOCK_UN);
  close(fd);
  return err;
}

// A key is an index into controls: with the default set, element 6 has key 2.
// SND_CTL_EXT_KEY_NOT_FOUND is the largest key value, so it gives null here as well.
const control* control_of(mixer* m, snd_ctl_ext_key_t key) {
  return key < m->controls.size() ? &m->controls[key] : nullptr;
}

int mixer_elem_count(snd_ctl_ext_t* ext) { return int(static_cast<mixer*>(ext->private_data)->controls.size()); }

int mixer_elem_list(snd_ctl_ext_t* ext, unsigned offset, snd_ctl_elem_id_t* id) {
  auto* m = static_cast<mixer*>(ext->private_data);
  if (offset >= m->controls.size()) return -EINVAL;
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_numid(id, m->controls[offset].numid);
  snd_ctl_elem_id_set_name(id, m->controls[offset].name.c_str());
  return 0;
}

snd_ctl_ext_key_t mixer_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
  auto* m = static_cast<mixer*>(ext->private_data);
  unsigned numid = snd_ctl_elem_id_get_numid(id);
  const char* name = snd_ctl_elem_id_get_name(id);
  for (size_t i = 0; i < m->controls.size(); ++i) {
    // A nonzero numid decides alone; the name counts only when numid is 0.
    if (numid ? m->controls[i].numid == numid : m->controls[i].name == name) return i;
  }
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

int mixer_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned* acc, unsigned* count) {
  const control* c = control_of(static_cast<mixer*>(ext->private_data), key);
  if (!c) return -EINVAL;
  *type = c->type;
  *acc = SND_CTL_EXT_ACCESS_READWRITE;
  *count = c->count;
  return 0;
}

int mixer_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep) {
  const control* c = control_of(static_cast<mixer*>(ext->private_data), key);
  if (!c) return -EINVAL;
  *imin = c->min;
  *imax = c->max;
  *istep = 1;
  return 0;
}

// Serves switches as well as volumes, since ALSA reads boolean elements through the integer
// callback.
int mixer_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  auto* m = static_cast<mixer*>(ext->private_data);
  const control* c = control_of(m, key);
  if (!c) return -EINVAL;
  return with_values(m, false, [&](values_t& v) {
    const std::vector<long>& vals = v[c->numid];
    // Values never stored read as the minimum, so a new file gives volume 0 and all switches off.
    for (unsigned i = 0; i < c->count; ++i) value[i] = i < vals.size() ? vals[i] : c->min;
  });
}

int mixer_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  auto* m = static_cast<mixer*>(ext->private_data);
  const control* c = control_of(m, key);
  if (!c) return -EINVAL;
  // Each value is checked before the file is touched, so one bad channel leaves the others as they
  // were.
  for (unsigned i = 0; i < c->count; ++i)
    if (value[i] < c->min || value[i] > c->max) return -EINVAL;
  int err = with_values(m, true, [&](values_t& v) { v[c->numid].assign(value, value + c->count); });
  return err < 0 ? err : 1;  // 1: the value changed
}

// No change is ever announced; a program learns what another one wrote by reading the element
// again.
int mixer_read_event(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned*) { return -EAGAIN; }

// Frees ext together with the mixer, so nothing may use the handle's ext afterwards.
void mixer_close(snd_ctl_ext_t* ext) { delete static_cast<mixer*>(ext->private_data); }

const snd_ctl_ext_callback_t conCallbacks = [] {
  snd_ctl_ext_callback_t cb{};
  cb.close = mixer_close;
  cb.elem_count = mixer_elem_count;
  cb.elem_list = mixer_elem_list;
  cb.find_elem = mixer_find_elem;
  cb.get_attribute = mixer_get_attribute;
  cb.get_integer_info = mixer_get_integer_info;
  cb.read_integer = mixer_read_integer;
  cb.write_integer = mixer_write_integer;
  cb.read_event = mixer_read_event;
  return cb;
}();

}  // namespace

extern "C" {

SND_CTL_PLUGIN_DEFINE_FUNC(soccard) {
  if (int err = sound_plugin_conf(conf, nullptr, nullptr); err < 0) return err;
  auto* m = new mixer;
  const char* spec = getenv(SOUND_CONTROLS_ENV);
  if (spec && *spec) {
    // A malformed list makes the open fail instead of falling back to the default set, so a typing
    // error in the knob shows at once.
    if (!parse_controls(spec, m->controls)) {
      SNDERR("Bad %s: %s", SOUND_CONTROLS_ENV, spec);
      delete m;
      return -EINVAL;
    }
  } else {
    m->controls = default_controls();
  }
  const char* device_root = getenv(BOARD_ROOT_ENV);
  // With root "/tmp/r" the file is "/tmp/r/board/mixer". An unset or empty root leaves file empty,
  // which selects in_memory.
  if (device_root && *device_root) m->file = std::string(device_root) + "/" + SOUND_MIXER_FILE;

  m->ext.version = SND_CTL_EXT_VERSION;
  m->ext.card_idx = 0;
  snprintf(m->ext.id, sizeof m->ext.id, "soc");
  snprintf(m->ext.driver, sizeof m->ext.driver, "soccard");
  snprintf(m->ext.name, sizeof m->ext.name, "soc");
  snprintf(m->ext.longname, sizeof m->ext.longname, "soc sound card");
  snprintf(m->ext.mixername, sizeof m->ext.mixername, "soc mixer");
  // There is no descriptor to wait on, in keeping with mixer_read_event, which has no events to
  // give.
  m->ext.poll_fd = -1;
  m->ext.callback = &conCallbacks;
  m->ext.private_data = m;
  // ALSA keeps the pointer to ext for the life of the handle, which is why the mixer is on the
  // heap and not a local.
  int err = snd_ctl_ext_create(&m->ext, name, mode);
  if (err < 0) {
    // No handle exists after a failed create, so mixer_close will not run and the mixer is freed
    // here.
    delete m;
    return err;
  }
  *handlep = m->ext.handle;
  return 0;
}

SND_CTL_PLUGIN_SYMBOL(soccard);

}  // extern "C"
