#include "effect/Features/FaceDistortion/FaceDistortionCoords.h"

#include <cstddef>

namespace VQE {

const std::vector<float>& FaceDistortionCoords::getFaceDistortionCoords() {
    static const std::vector<float> coords = [] {
        std::vector<float> v;
        v.reserve(static_cast<size_t>(kVertexCount) * 2);
        const float n = static_cast<float>(kCells);
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const float a = i / n, b = j / n, c = (i + 1) / n, d = (j + 1) / n;
                const float cell[12] = {a, b, c, b, a, d, c, b, a, d, c, d};
                v.insert(v.end(), cell, cell + 12);
            }
        return v;
    }();
    return coords;
}

}  // namespace VQE
