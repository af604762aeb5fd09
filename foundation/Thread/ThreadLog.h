#pragma once
// Log lines of the thread wrappers and the pool go to the engine log.

#include "foundation/log/LELogSystem.h"

#define LE_THREAD_LOG(level, fmt, ...) LE_LOGT((level), ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)
