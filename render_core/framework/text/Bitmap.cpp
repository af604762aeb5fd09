#include "render_core/framework/text/Bitmap.h"

#include <cstddef>

namespace VRC {

_Bitmap::_Bitmap(int rows, int w)
    : width(w > 0 ? w : 0), height(rows > 0 ? rows : 0) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    data = bytes ? new unsigned char[bytes] : nullptr;
}

_Bitmap::~_Bitmap() { delete[] data; }

unsigned char _Bitmap::getValue(int row, int column) const {
    if (row < 0 || column < 0 || column >= width || row >= height) return 0;
    return data[column + row * width];
}

}  // namespace VRC
