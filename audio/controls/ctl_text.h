// 8-bit text of the system code page into a bounded UTF-16 field.
#pragma once

// Converts bytes of src and keeps at most max_units units (never half a surrogate pair); the
// units kept, not terminated.
int ctl_text_from_8bit(const char* src, int bytes, char16_t* out, int max_units);
