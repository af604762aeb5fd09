#pragma once
// PKM files (ETC1, ETC2 and EAC data behind a 16-byte header) into compressed Images.

namespace LustrinEngine {

class Archive;
class Image;

class CompressedImageUtil {
public:
    // Whether the bytes start with a PKM header ("PKM " and version "10" or "20").
    static bool isPKM(Archive* reader);
    // False (one error line) for an unknown data type or data shorter than the header announces.
    static bool DecodePKM(Image* image, Archive* reader);
};

}  // namespace LustrinEngine
