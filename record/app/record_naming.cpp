/*
 * Picks the path of the next recording by listing the folder and going one above the highest
 * number found, so gaps left by deleted files are not filled. GetRecordFilename passes the listed
 * entries to record_name_number and folds the accepted numbers through record_next_number,
 * starting from 1. It creates no file, so a second call on an unchanged folder gives the same
 * name.
 */
#include "record_naming.h"

#include <sys/stat.h>

#include <cstdio>

#include "soc_log.h"
#include "zarnof/zarnof.h"

const char16_t contcRecordDir[] = u"d:\\record\\";

namespace {

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool is_folder(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool record_name_number(const char16_t* name, bool directory, uint32_t* number) {
  // A short name fails at its terminator, before later characters are read.
  if (directory || lower(name[0]) != u'm' || lower(name[1]) != u'i' || lower(name[2]) != u'c' || name[3] != u'-')
    return false;
  // The folder lies on the user partition, which a USB host writes: a number that does not fit
  // is ignored rather than wrapped.
  uint64_t n = 0;
  const char16_t* p = name + 4;
  if (*p < u'0' || *p > u'9') return false;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    n = n * 10 + uint64_t(*p - u'0');
    // Tested after each digit, so n stays within ten digits and cannot wrap 64 bits.
    if (n > RECORD_NUMBER_MAX) return false;
  }
  *number = uint32_t(n);
  return true;
}

// With next at 6, number 3 leaves 6 and number 9 gives 10; once 999999999 has given 0, the 0
// sticks.
uint32_t record_next_number(uint32_t next, uint32_t number) {
  if (next == 0 || number < next) return next;
  return number >= RECORD_NUMBER_MAX ? 0 : number + 1;
}

int GetRecordFilename(char* out) {
  char folder[RECORD_PATH_SIZE];
  if (!PathVirtualToActual(contcRecordDir, folder, sizeof folder)) return 0;
  if (!is_folder(folder)) mkdir(folder, 0777);
  if (!is_folder(folder)) {
    soc_log_info("%s(%d) : error : ", "GetRecordFilename", __LINE__);
    soc_log_info("%s is not exsit \n", folder);
    return 0;
  }
  char16_t pattern[32];
  lstrcatW(lstrcpyW(pattern, contcRecordDir), u"*.*");
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  uint32_t next = 1;
  do {
    uint32_t number;
    if (record_name_number(data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, &number))
      next = record_next_number(next, number);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  if (next == 0) {
    soc_log_info("%s(%d) : error : no recording number is left\n", "GetRecordFilename", __LINE__);
    return 0;
  }
  char actual[RECORD_PATH_SIZE];
  // No separator is put in, so folder must end with one; next 42 gives mic-000042.mp3.
  int n = snprintf(actual, sizeof actual, "%smic-%06u.mp3", folder, unsigned(next));
  if (n < 0 || n >= int(sizeof actual)) return 0;
  return PathActualToVirtualA(actual, out, RECORD_PATH_SIZE) ? 1 : 0;
}
