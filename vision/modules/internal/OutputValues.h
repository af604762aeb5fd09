#pragma once
// Element i of a network output view as a real value, whatever its numeric
// form (fixed-point bytes or shorts with their fraction length, or floats).
#include <cmath>
#include <cstdint>

#include "vision/core/Predictor.h"

namespace vorpa {
namespace modules {

inline float OutputValueAt(const private_utils::predict::ModelOutput& v, int64_t i) {
    switch (v.element_size) {
        case 1:
            return std::ldexp(float(static_cast<const int8_t*>(v.data)[i]), -v.fraction);
        case 2:
            return std::ldexp(float(static_cast<const int16_t*>(v.data)[i]), -v.fraction);
        default:
            return static_cast<const float*>(v.data)[i];
    }
}

}  // namespace modules
}  // namespace vorpa
