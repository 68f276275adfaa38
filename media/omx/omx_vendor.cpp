/*
 * Turns an extension name into its index by an exact, case-sensitive scan of the table, where the
 * first match wins.
 */
#include "omx/omx_vendor.h"

#include <cstring>

OMX_ERRORTYPE omx_vendor_extension_index(const OMX_VENDOR_EXTENSION* table, size_t count, const char* name,
                                         OMX_INDEXTYPE* index) {
  if (table == nullptr || name == nullptr || index == nullptr) return OMX_ErrorBadParameter;
  for (size_t i = 0; i < count; i++) {
    if (strcmp(table[i].name, name) == 0) {
      *index = table[i].index;
      return OMX_ErrorNone;
    }
  }
  // *index keeps its old value here.
  return OMX_ErrorBadParameter;
}
