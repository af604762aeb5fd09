#pragma once
// Log and check helpers of the memory classes (module-internal).

#include "foundation/log/VQELog.h"

#define LE_LOGE(fmt, ...) VQE_LOGE(fmt, ##__VA_ARGS__)
#define LE_ASSERT_RETURN(cond, ...)                                              \
    do {                                                                         \
        if (!(cond)) {                                                           \
            VQE_LOGE("LEAssert_Return failed:%s, %s(%d)", #cond, __FILE__, __LINE__); \
            return __VA_ARGS__;                                                  \
        }                                                                        \
    } while (0)
