#pragma once
// PNG (and the other pictures stb_image reads) into an Image as RGBA8.

namespace LustrinEngine {

class Archive;
class Image;

class PngUtil {
public:
    // Reads the header first and refuses a picture above the decode budget
    // before allocating; false (one error line) when nothing was decoded.
    static bool DecodePNG(Image* image, Archive* reader);
};

}  // namespace LustrinEngine
