#pragma once
// PNG and JPEG pictures into an Image.  The image's premultiplication flags
// pick the decoder: stored premultiplied from a straight file (the default)
// goes through the platform decoder, which premultiplies by round(c·a/255);
// everything else through stb_image with the file's own channel count.
//
// Design rules: image files are outside input, so both decoders read the
// header first and refuse a picture above the decode budget before they
// allocate; a failed decode leaves the image as it was.

namespace LustrinEngine {

class Archive;
class Image;

class PngUtil {
public:
    static bool DecodePNG(Image* image, Archive* archive);
    // 8-bit RGBA, premultiplied, first row at the top.
    static bool DecodePNG_OS_API(Image* image, Archive* archive);
    // R8 (1 channel), RGBA8 (2 and 4; grey copied to R, G and B), RGB8 (3);
    // with `premultiply`, RGBA colour becomes (c·(a+1))>>8.
    static bool DecodePNG_STB_API(Image* image, Archive* archive, bool premultiply);
    // Premultiplies an 8-bit RGBA image in place by round(c·a/255).
    static void PNGAlphaPremul(Image* image);
    // Writes alpha (clamped to [0, 1]) · 255, truncated, into every pixel's alpha.
    static void ResetPNGAlpha(Image* image, float alpha);
    // Channels of the image's 8-bit pixel format; 0 (logged) for any other.
    static int convertPFToComp(Image* image);
};

}  // namespace LustrinEngine
