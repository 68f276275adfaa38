// Wide-path files and folder listing over the device's file systems. The calls go to libc
// with the actual device path, which the board routes into the device root.
#include "zarnof/zarnof_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "zarnof/zarnof_ipc.h"
#include "zarnof/zarnof_path.h"
#include "zarnof_file_fault.h"
#include "zarnof_handle.h"
#include "zarnof_text.h"

namespace {

// Owned by its handle. The two counters add up the bytes moved through this handle, for the
// failure knobs; they are not the file position, which the descriptor keeps.
struct FileObject {
  int fd;
  zar_file_faults faults;  // the failure knobs taken at the open
  uint64_t read = 0, written = 0;
};
void file_destroy(void* o) {
  auto* f = static_cast<FileObject*>(o);
  close(f->fd);
  delete f;
}
// The address of this table marks the handle's kind: lookups pass it along, and FindClose compares
// the pointer of its own table.
constexpr zar_handle_ops conFileOps = {"file", nullptr, file_destroy};

struct FindObject {
  DIR* dir;
  std::string folder;  // actual path of the folder, ending in '/'
  std::u16string spec;
};
void find_destroy(void* o) {
  auto* f = static_cast<FindObject*>(o);
  closedir(f->dir);
  delete f;
}
constexpr zar_handle_ops conFindOps = {"find", nullptr, find_destroy};

bool actual(LPCWSTR path, char* out, size_t size) { return path && PathVirtualToActual(path, out, (int)size); }

int file_fd(HANDLE h) {
  auto o = zar_handle_ref(h, &conFileOps);
  return o ? static_cast<FileObject*>(o.get())->fd : -1;
}

// Folds ASCII letters only; other letters must match exactly.
WCHAR fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c; }

// '*' and '?' without regard to case; "*.*" also matches a name without a dot.
bool match(const WCHAR* n, const WCHAR* ne, const WCHAR* p, const WCHAR* pe) {
  if (pe - p == 3 && p[0] == u'*' && p[1] == u'.' && p[2] == u'*') return true;
  while (p < pe) {
    if (*p == u'*') {
      // Tries every rest of the name, the empty one included, so a final '*' matches nothing as
      // well. For "a.txt" against "*.txt", the try at 'a' fails and the one at '.' succeeds.
      for (const WCHAR* k = n; k <= ne; ++k)
        if (match(k, ne, p + 1, pe)) return true;
      return false;
    }
    // The end test comes first so that the name is not read past its end; it also makes '?' demand
    // one character.
    if (n == ne || (*p != u'?' && fold(*p) != fold(*n))) return false;
    ++p;
    ++n;
  }
  return n == ne;
}

DWORD attributes(const char* name, const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? (DWORD)FILE_ATTRIBUTE_DIRECTORY : 0u;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) a |= FILE_ATTRIBUTE_HIDDEN;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands alone and is given only when no other attribute applies.
  return a ? a : (DWORD)FILE_ATTRIBUTE_NORMAL;
}

FILETIME filetime(time_t t) {
  // 100 ns units since 1601.
  uint64_t v = ((uint64_t)t + 11644473600ull) * 10000000ull;
  // Split into low and high halves: time 0 becomes 116444736000000000, high 0x019DB1DE and low
  // 0xD53E8000.
  return FILETIME{(DWORD)v, (DWORD)(v >> 32)};
}

// The next entry of the listing that matches its spec, into data.
bool find_next(FindObject* f, LPWIN32_FIND_DATAW data) {
  // Entries come in readdir's order, unsorted, and "." and ".." are returned too when the spec
  // matches them.
  while (dirent* e = readdir(f->dir)) {
    std::u16string name = zar_utf8_to_16(e->d_name, strlen(e->d_name));
    if (PathMatchSpecExW(name.c_str(), f->spec.c_str(), PMSF_NORMAL) != S_OK) continue;
    struct stat st{};
    std::string full = f->folder + e->d_name;
    // A link whose target is missing is listed by its own data through lstat; an entry that
    // vanished since readdir is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    // The clearing also ends the name, which is copied without a terminator, and leaves a folder's
    // size at 0.
    memset(data, 0, sizeof *data);
    data->dwFileAttributes = attributes(e->d_name, st);
    data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = filetime(st.st_mtime);
    if (!S_ISDIR(st.st_mode)) {
      data->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
      data->nFileSizeLow = (DWORD)st.st_size;
    }
    size_t n = std::min(name.size(), (size_t)MAX_PATH - 1);
    memcpy(data->cFileName, name.data(), n * sizeof(WCHAR));
    return true;
  }
  return false;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  char p[1024];
  if (!actual(path, p, sizeof p) || zar_file_create_refused(path)) return INVALID_HANDLE_VALUE;
  int flags = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
              : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                  : O_RDONLY;
  // Without O_CREAT, OPEN_EXISTING and TRUNCATE_EXISTING fail on a missing file; O_EXCL makes
  // CREATE_NEW fail on one that exists.
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return INVALID_HANDLE_VALUE;
  }
  int fd = open(p, flags | O_CLOEXEC, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  HANDLE h = zar_handle_new(&conFileOps, new FileObject{fd, zar_file_faults_for(path)});
  return h ? h : INVALID_HANDLE_VALUE;
}

// Reads or writes the whole size unless the file ends (read) or fails; the count done. A
// failure knob of the handle may cut the size and make the call fail.
template <class Io>
DWORD transfer(HANDLE file, DWORD size, bool writing, Io io, bool* ok) {
  auto o = zar_handle_ref(file, &conFileOps);
  *ok = o != nullptr;
  if (!o) return 0;
  auto* f = static_cast<FileObject*>(o.get());
  uint64_t& moved = writing ? f->written : f->read;
  bool fault;
  // The allowance depends on what the handle has moved before this call, so a knob can strike in
  // the middle of a later transfer.
  DWORD allowed = zar_file_fault_allow(writing ? f->faults.write : f->faults.read, moved, size, &fault);
  DWORD done = 0;
  while (done < allowed) {
    ssize_t n = io(f->fd, done, allowed - done);
    // An interrupted call moved nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *ok = false;
    // A count of 0 ends the loop without clearing ok, so a read at the end of the file succeeds
    // with 0 bytes.
    if (n <= 0) break;
    done += (DWORD)n;
  }
  moved += done;
  // A write that stops short of its allowance is a failure, while a short read is not. A size cut
  // by the knob alone fails only if fault is set.
  if (fault || (writing && done < allowed)) *ok = false;
  return done;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read_out, LPVOID) {
  bool ok;
  DWORD n = transfer(
      file, size, false, [&](int fd, DWORD done, DWORD left) { return read(fd, (char*)buffer + done, left); }, &ok);
  // Set on failure too, so the caller learns how much arrived before the error; for a bad handle
  // it is 0.
  if (read_out) *read_out = n;
  return ok ? TRUE : FALSE;
}

// A short count with success comes only from the write_short_after knob (a full medium).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPVOID) {
  bool ok;
  DWORD n = transfer(
      file, size, true, [&](int fd, DWORD done, DWORD left) { return write(fd, (const char*)buffer + done, left); },
      &ok);
  if (written) *written = n;
  return ok ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distance_high, DWORD method) {
  auto o = zar_handle_ref(file, &conFileOps);
  if (!o || method > FILE_END) return INVALID_SET_FILE_POINTER;
  // With a high part, the low part counts as unsigned: high 1 and low -1 make 0x1FFFFFFFF. Without
  // one, the distance is sign-extended, so -10 moves back ten bytes.
  int64_t d = distance_high ? ((int64_t)*distance_high << 32) | (uint32_t)distance : distance;
  // Indexed by method, so the order must be that of FILE_BEGIN, FILE_CURRENT and FILE_END; larger
  // values were turned away above.
  static constexpr int conWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = lseek(static_cast<FileObject*>(o.get())->fd, d, conWhence[method]);
  if (r < 0) return INVALID_SET_FILE_POINTER;
  if (distance_high) *distance_high = (LONG)((uint64_t)r >> 32);
  return (DWORD)r;
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  int fd = file_fd(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return INVALID_FILE_SIZE;
  // A 5 GB file is 0x140000000 bytes: high 1, low 0x40000000. Without size_high the caller sees
  // only the low part.
  if (size_high) *size_high = (DWORD)((uint64_t)st.st_size >> 32);
  return (DWORD)st.st_size;
}

BOOL FlushFileBuffers(HANDLE file) {
  int fd = file_fd(file);
  return fd >= 0 && fsync(fd) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileW(LPCWSTR path) {
  char p[1024];
  return actual(path, p, sizeof p) && unlink(p) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  char p[1024];
  return actual(path, p, sizeof p) && mkdir(p, 0777) == 0 ? TRUE : FALSE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  char p[1024];
  return actual(path, p, sizeof p) && rmdir(p) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  char p[1024];
  struct stat st;
  if (!actual(path, p, sizeof p) || stat(p, &st) != 0) return INVALID_FILE_ATTRIBUTES;
  const char* slash = strrchr(p, '/');
  // A path that ends in a slash gives an empty name, so the hidden attribute is not set for it.
  std::string name = slash && slash[1] ? slash + 1 : "";
  return attributes(name.c_str(), st);
}

BOOL PathFileExistsW(LPCWSTR path) {
  char p[1024];
  return actual(path, p, sizeof p) && access(p, F_OK) == 0 ? TRUE : FALSE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) return INVALID_HANDLE_VALUE;
  std::u16string pat(pattern);
  size_t cut = pat.find_last_of(u"\\/");
  // The separator stays with the folder: "\a\*.txt" splits into "\a\" and "*.txt".
  std::u16string folder = cut == std::u16string::npos ? u"" : pat.substr(0, cut + 1);
  std::u16string spec = cut == std::u16string::npos ? pat : pat.substr(cut + 1);
  char p[1024];
  if (!actual(folder.c_str(), p, sizeof p) || zar_file_find_refused(folder.c_str())) return INVALID_HANDLE_VALUE;
  std::string dir = p;
  // find_next appends the entry name directly to this string, so it must end in a slash.
  if (dir.empty() || dir.back() != '/') dir += '/';
  DIR* d = opendir(dir.c_str());
  if (!d) return INVALID_HANDLE_VALUE;
  auto* f = new FindObject{d, dir, spec.empty() ? u"*" : spec};
  // The first match is found before a handle exists, so a folder without any match fails like a
  // missing one, and the search object has to be freed here.
  if (!find_next(f, data)) {
    find_destroy(f);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = zar_handle_new(&conFindOps, f);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  auto o = zar_handle_ref(find, &conFindOps);
  return o && data && find_next(static_cast<FindObject*>(o.get()), data) ? TRUE : FALSE;
}

// The kind is checked first so that a file handle passed by mistake is not closed.
BOOL FindClose(HANDLE find) { return zar_handle_kind(find) == &conFindOps && CloseHandle(find); }

long PathMatchSpecExW(LPCWSTR name, LPCWSTR spec, DWORD flags) {
  if (!name || !spec) return S_FALSE;
  const WCHAR* ne = name + zar_wlen(name);
  // Takes the patterns between semicolons in turn; the first match decides. In "*.mp3; *.wav" the
  // space before the second is dropped unless the flag keeps it, and empty patterns match nothing.
  for (const WCHAR* p = spec;;) {
    if (!(flags & PMSF_DONT_STRIP_SPACES))
      while (*p == u' ') ++p;
    const WCHAR* e = p;
    while (*e && *e != u';') ++e;
    const WCHAR* end = e;
    if (!(flags & PMSF_DONT_STRIP_SPACES))
      while (end > p && end[-1] == u' ') --end;
    if (end > p && match(name, ne, p, end)) return S_OK;
    if (!*e) return S_FALSE;
    p = e + 1;
  }
}

LPCWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) return path;
  LPCWSTR r = path;
  // A separator counts only if something follows it, so "a/b/" gives "b/" and a path without
  // separators is returned whole.
  for (LPCWSTR p = path; *p; ++p)
    if ((*p == u'\\' || *p == u'/') && p[1]) r = p + 1;
  return r;
}

LPCSTR PathFindFileNameA(LPCSTR path) {
  if (!path) return path;
  LPCSTR r = path;
  for (LPCSTR p = path; *p; ++p)
    if ((*p == '\\' || *p == '/') && p[1]) r = p + 1;
  return r;
}
