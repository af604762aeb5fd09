#pragma once
// An 8-bit coverage image of one glyph, rows top to bottom, tightly packed.

namespace VRC {

class _Bitmap {
public:
    // rows x width bytes, uninitialised.
    _Bitmap(int rows, int width);
    ~_Bitmap();
    _Bitmap(const _Bitmap&) = delete;
    _Bitmap& operator=(const _Bitmap&) = delete;

    // 0 outside the image.
    unsigned char getValue(int row, int column) const;

    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
};

}  // namespace VRC
