/*
 * Forwards buffered file calls to the C library and hands back their results, adding an error line
 * for failed opens, reads, writes, flushes and 64-bit seeks and tells. The remaining calls forward
 * silently, so their callers have just the result to go by. No state is kept here: a stream
 * belongs to the caller from SOC_fopen until SOC_fclose.
 */
#include "soc_log.h"
#include "sys/soc_file.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>

// strnlen stops after 1028 bytes, so 1027 characters pass and 1028 are refused however long the
// path is.
FILE* SOC_fopen(const char* path, const char* mode) {
  // A longer path is refused rather than cut: a cut path would open another file.
  if (strnlen(path, SOC_PATH_MAX + 1) > SOC_PATH_MAX) {
    soc_log_error("In %s : %s open error\n", __func__, path);
    // Set after the log call, which could otherwise overwrite errno.
    errno = ENAMETOOLONG;
    return nullptr;
  }
  FILE* f = fopen(path, mode);
  if (f == nullptr) soc_log_error("In %s : %s open error\n", __func__, path);
  return f;
}

size_t SOC_fread(void* ptr, size_t size, size_t count, FILE* stream) {
  size_t n = fread(ptr, size, count, stream);
  // A short count at end of file is normal and stays silent; the stream's error flag decides.
  if (n < count && ferror(stream)) soc_log_error("In %s : read  error\n", __func__);
  return n;
}

int SOC_fseek(FILE* stream, long offset, int whence) {
  return fseek(stream, offset, whence);
}

long SOC_ftell(FILE* stream) {
  return ftell(stream);
}

size_t SOC_fwrite(const void* ptr, size_t size, size_t count, FILE* stream) {
  size_t n = fwrite(ptr, size, count, stream);
  if (n < count && ferror(stream)) soc_log_error("In %s : write  error\n", __func__);
  return n;
}

int SOC_fclose(FILE* stream) {
  return fclose(stream);
}

int SOC_feof(FILE* stream) {
  return feof(stream);
}

int SOC_fflush(FILE* stream) {
  int r = fflush(stream);
  if (r != 0) soc_log_error("In %s : fflush  error\n", __func__);
  return r;
}

int SOC_fseeko(FILE* stream, int64_t offset, int whence) {
  int r = fseeko(stream, static_cast<off_t>(offset), whence);
  if (r < 0) soc_log_error("In %s : fseeko  error\n", __func__);
  return r;
}

int64_t SOC_ftello(FILE* stream) {
  int64_t r = ftello(stream);
  if (r < 0) soc_log_error("In %s : ftello  error\n", __func__);
  return r;
}

int SOC_fputs(const char* s, FILE* stream) {
  return fputs(s, stream);
}

char* SOC_fgets(char* s, int size, FILE* stream) {
  return fgets(s, size, stream);
}

int SOC_fgetc(FILE* stream) {
  return fgetc(stream);
}

void SOC_rewind(FILE* stream) {
  rewind(stream);
}
