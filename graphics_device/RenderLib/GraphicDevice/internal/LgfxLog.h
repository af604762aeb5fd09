#pragma once
// Log lines of the device layer: tag "LGFX_TAG" with a "[[file:line]]" prefix.

#include "foundation/log/LELogSystem.h"

#define LGFX_LOG(level, fmt, ...)                                                          \
    ::LustrinEngine::g_leLogT(__FILE__, __LINE__, (level), "LGFX_TAG", "[[%s:%d]]" fmt,    \
                              ::LustrinEngine::LELogSystem::BaseName(__FILE__), __LINE__, \
                              ##__VA_ARGS__)
#define LGFX_LOGE(fmt, ...) LGFX_LOG(::LustrinEngine::LE_LOG_ERROR, fmt, ##__VA_ARGS__)
#define LGFX_LOGI(fmt, ...) LGFX_LOG(::LustrinEngine::LE_LOG_INFO, fmt, ##__VA_ARGS__)
