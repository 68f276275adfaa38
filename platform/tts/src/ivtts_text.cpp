// Text to UTF-8 by code page through iconv; invalid input becomes U+FFFD.
#include <iconv.h>

#include <cerrno>

#include "ivtts_internal.h"

namespace {

const char* codepage_name(uint32_t codepage) {
  switch (codepage) {
    case ivTTS_CODEPAGE_UTF16LE: return "UTF-16LE";
    case ivTTS_CODEPAGE_UTF16BE: return "UTF-16BE";
    case ivTTS_CODEPAGE_UTF8: return "UTF-8";
    // A code page with no case above is read as GBK, so an unknown number still gets a converter.
    default: return "GBK";
  }
}

// Owns the descriptor; copying is deleted because a second owner would close it twice.
struct Iconv {
  iconv_t cd;
  explicit Iconv(const char* from) : cd(iconv_open("UTF-8", from)) {}
  ~Iconv() {
    if (cd != (iconv_t)-1) iconv_close(cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
};

}  // namespace

std::string ivtts_to_utf8(const void* text, size_t size, uint32_t codepage) {
  size_t unit = codepage == ivTTS_CODEPAGE_UTF16LE || codepage == ivTTS_CODEPAGE_UTF16BE ? 2 : 1;
  size -= size % unit;
  std::string out;
  Iconv conv(codepage_name(codepage));
  if (conv.cd == (iconv_t)-1 || size == 0) return out;
  char* in = const_cast<char*>(static_cast<const char*>(text));
  size_t left = size;
  char buf[1024];
  while (left > 0) {
    char* o = buf;
    size_t room = sizeof buf;
    // iconv moves in and left past what it converted, so after E2BIG the next turn resumes there
    // with buf free again.
    size_t r = iconv(conv.cd, &in, &left, &o, &room);
    out.append(buf, (size_t)(o - buf));
    if (r != (size_t)-1) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or a sequence cut by the end: one unit becomes U+FFFD.
    out += "\xEF\xBF\xBD";
    // On bad input in still points at the start of the sequence. Stepping over one unit guarantees
    // progress: the GBK bytes FF FE before a space give two U+FFFD.
    size_t skip = left < unit ? left : unit;
    in += skip;
    left -= skip;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}
