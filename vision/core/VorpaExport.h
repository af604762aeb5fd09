#pragma once
// Marks a vision module's C function as part of the shared library's
// interface (everything else stays hidden).
#ifdef __cplusplus
#define VORPA_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define VORPA_EXPORT __attribute__((visibility("default")))
#endif
