#include "effect/Features/GeneralEffect/GeneralEffectUtils.h"

#include <cstddef>

namespace VQE {

namespace {

// Spacings are computed in double and rounded once, so every point of a row
// uses the same float step.
float step(double span, int intervals) { return static_cast<float>(span / static_cast<double>(intervals)); }

}  // namespace

bool GeneralEffectUtils::isValidGrid(int type, int width, int height) {
    if (type < GE_DOT_MATRIX_LINES || type > GE_DOT_MATRIX_TRIANGLES) return false;
    if (width < 2 || height < 2) return false;
    return static_cast<int64_t>(width) * height <= MAX_GRID_POINTS;
}

bool GeneralEffectUtils::dotMatrixVertex(int type, int width, int height, std::vector<float>& out) {
    out.clear();
    if (!isValidGrid(type, width, height)) return false;
    const float sx = step(2.0, width - 1);
    const float sy = step(2.0, height - 1);
    out.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            out.push_back(sx * static_cast<float>(c) - 1.f);
            out.push_back(1.f - sy * static_cast<float>(r));
            out.push_back(0.f);
        }
    }
    return true;
}

bool GeneralEffectUtils::dotMatrixUV(int type, int width, int height, std::vector<float>& out) {
    out.clear();
    if (!isValidGrid(type, width, height)) return false;
    const float su = step(1.0, width - 1);
    const float sv = step(1.0, height - 1);
    out.reserve(static_cast<std::size_t>(width) * height * 2);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            out.push_back(su * static_cast<float>(c));
            out.push_back(1.f - sv * static_cast<float>(r));
        }
    }
    return true;
}

bool GeneralEffectUtils::dotMatrixIndex(int type, int width, int height, std::vector<uint16_t>& out) {
    out.clear();
    if (!isValidGrid(type, width, height)) return false;
    const int count = width * height;
    switch (type) {
        case GE_DOT_MATRIX_POINTS:
            out.reserve(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) out.push_back(static_cast<uint16_t>(k));
            break;
        case GE_DOT_MATRIX_LINES:
            // Horizontal segments only: every point but the last of its row
            // joins its right neighbour.
            for (int k = 0; k < count; ++k) {
                if ((k + 1) % width == 0) continue;
                out.push_back(static_cast<uint16_t>(k));
                out.push_back(static_cast<uint16_t>(k + 1));
            }
            break;
        case GE_DOT_MATRIX_TRIANGLES:
            out.reserve(static_cast<std::size_t>(width - 1) * (height - 1) * 6);
            for (int r = 0; r + 1 < height; ++r) {
                for (int c = 0; c + 1 < width; ++c) {
                    const int k = r * width + c;
                    const uint16_t quad[6] = {static_cast<uint16_t>(k),         static_cast<uint16_t>(k + 1),
                                              static_cast<uint16_t>(k + width), static_cast<uint16_t>(k + 1),
                                              static_cast<uint16_t>(k + width), static_cast<uint16_t>(k + width + 1)};
                    out.insert(out.end(), quad, quad + 6);
                }
            }
            break;
        default:
            return false;
    }
    return true;
}

}  // namespace VQE
