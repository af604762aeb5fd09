#pragma once
// Log lines of the thread wrappers and the pool.

#include <cstdio>

#define LE_THREAD_LOG(level, fmt, ...) \
    std::fprintf(stderr, "[%d] " fmt "\n", (level), ##__VA_ARGS__)
