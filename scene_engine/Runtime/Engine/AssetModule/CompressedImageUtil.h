#pragma once
// PKM files: ETC2 RGBA blocks behind a 16-byte big-endian header ("PKM 20",
// format 3, the extended and the original width and height).
//
// Design rules: the data must hold every 4 x 4 block the extended size
// announces and the picture must be within the decode budget; anything else
// is refused before allocating and leaves the image as it was.

namespace LustrinEngine {

class Archive;
class Image;

class CompressedImageUtil {
public:
    // Whether the 6 bytes at the reader's position are "PKM 20"; the position is kept.
    static bool isPKM(Archive* archive);
    static bool DecodePKM(Image* image, Archive* archive);
    // Writes an ETC2 RGBA image as a PKM file (nothing, logged, for any other format).
    static bool EncodePKM(Image* image, Archive* archive);
};

}  // namespace LustrinEngine
