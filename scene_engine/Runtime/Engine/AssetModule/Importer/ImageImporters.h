#pragma once
// The importers of picture files: PNG and JPEG (also PNG under ".tex"), PKM
// (ETC2 RGBA) and the two vector-field formats that become 3D textures, FGA
// text and VF binary.  Each fills the Image it is given from the full file
// path and logs its time at debug level.
//
// Design rules: the files are outside input.  Every decoder checks the
// announced size against the decode budget before it allocates, and a
// failed decode leaves the image as it was.

#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"

namespace LustrinEngine {

class Archive;
class Image;
class Texture;

class PngImporter : public Importer {
public:
    bool Load(Object* image, const char* fullPath) override;
};

class CompressedImagePKMImporter : public Importer {
public:
    bool Load(Object* image, const char* fullPath) override;
};

class FgaImporter : public Importer {
public:
    bool Load(Object* image, const char* fullPath) override;
    // "X,Y,Z," then six bounds, then X·Y·Z vectors divided by |max Z bound|,
    // as RGB16 half floats; cells the file leaves out stay 0.
    static bool DecodeFGA(Image* image, Archive* archive);
};

class VfImporter : public Importer {
public:
    bool Load(Object* image, const char* fullPath) override;
    // A 10-byte header (kind "V" for 3 components, else 1; X, Y, Z as signed
    // 16-bit), then exactly 4 bytes per value.
    static bool DecodeVF(Image* image, Archive* archive);
    // The fixed sampling of a volume texture made from a VF or FGA image:
    // linear filters, no mipmaps, clamped on all three axes, anisotropy 1.
    static void setUpTexture3D(Texture* texture);
};

}  // namespace LustrinEngine
