#pragma once
// Marks a function as part of the library's exported C interface.  Everything
// else is built with hidden visibility.
#ifdef __cplusplus
#define VQE_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define VQE_EXPORT __attribute__((visibility("default")))
#endif
