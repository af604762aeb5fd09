#pragma once
// Base64 in the standard alphabet with "=" padding.  Results are malloc'd
// and zero-terminated; the caller frees them with free().  Null only when
// memory runs out.

#include <stddef.h>

// Exported by the shared library although everything else is hidden.
#define LUSTRIN_C_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

LUSTRIN_C_EXPORT char* b64_encode(const unsigned char* bytes, size_t length);
// Stops at the length, the first "=" or the first character outside the
// alphabet; *decodedLength (when given) receives the byte count without the
// trailing zero.
LUSTRIN_C_EXPORT unsigned char* b64_decode_ex(const char* text, size_t length, size_t* decodedLength);
LUSTRIN_C_EXPORT unsigned char* b64_decode(const char* text, size_t length);

#ifdef __cplusplus
}
#endif
