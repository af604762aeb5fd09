#pragma once
// Small algorithm records that scripts construct and read: an image shape and
// the common head of a result (its kind and time).

#include <cstdint>

struct ZVShape {
    int32_t h = 0;
    int32_t w = 0;
};

struct algorithm_result {
    int32_t m_type = 0;
    double m_timeStamp = 0.0;
};
