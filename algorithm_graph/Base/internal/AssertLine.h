#pragma once
// The assertion line of the algorithm graph for a condition given as text,
// for checks whose quoted condition differs from the code that tests it.

#include "foundation/log/LELogSystem.h"

#define ZASK_ASSERT_LINE(text)                                                                        \
    ::LustrinEngine::g_leLogT(__FILE__, __LINE__, ::LustrinEngine::LE_LOG_ERROR, ::LustrinEngine::LE_GAME_TAG, \
                              "LEAssert_Return failed:%s, %s(%d)\n", text, __FILE__, __LINE__)
