#pragma once
// Providers turn source files whose layout is not the texture's own into the
// texture's images when the texture finishes loading: six face images, a
// cross, a latitude-longitude panorama (cubes); a flipbook sheet or a volume
// file (3D textures).  Files are read through the registered importers, by
// asset path, confined to the asset package.

#include <string>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Image;
class Texture;

// What both provider bases share: the source URIs and the import of one.
class ProviderSources {
public:
    const Vector& getImagesUri() const { return m_imagesUri; }
    void setImagesUri(const Vector& uris) { m_imagesUri = uris; }
    void setUri(int index, const std::string& uri);
    int uriCount() const { return m_imagesUri.size(); }
    std::string uri(int index) const;

protected:
    Vector m_imagesUri;
};

// The importer kind of an image path by its lower-cased extension: ".png"
// and ".tex" 4, ".jpg" and ".jpeg" 5, ".pkm" 6, else 0.
int providerImageFileType(const std::string& path);
// Imports one URI into a new image named by it with the importer of that
// kind; null when no importer, file or picture.
SharePtr<Image> importProviderImage(Object* owner, const std::string& uri, int kind);

class ImageProvider : public Object, public ProviderSources {
    LTG_DECLARE_RTTI(ImageProvider)
public:
    static int getInputFileType(const std::string& path) { return providerImageFileType(path); }
    const Vector& getUris() const { return m_imagesUri; }
    void setUris(const Vector& uris) { m_imagesUri = uris; }
    // Fills the texture (a cube).
    virtual void load(Texture* texture) = 0;
};

class CubeImageProvider : public ImageProvider {
    LTG_DECLARE_RTTI(CubeImageProvider)
public:
    CubeImageProvider();
    void setImageUri(int face, const std::string& uri) { setUri(face, uri); }
    void load(Texture* texture) override;
};

class CubeCrossImageProvider : public ImageProvider {
    LTG_DECLARE_RTTI(CubeCrossImageProvider)
public:
    CubeCrossImageProvider();
    void setImageUri(const std::string& uri) { setUri(0, uri); }
    void load(Texture* texture) override;
};

class LatLongImageProvider : public ImageProvider {
    LTG_DECLARE_RTTI(LatLongImageProvider)
public:
    LatLongImageProvider();
    void setImageUri(const std::string& uri) { setUri(0, uri); }
    void load(Texture* texture) override;
    // One face of n x n pixels resampled from the panorama's bytes.
    static std::vector<unsigned char> resampleFace(const unsigned char* panorama, int width, int height,
                                                   int pixelSize, int face, int n);
};

class Texture3DProvider : public Object, public ProviderSources {
    LTG_DECLARE_RTTI(Texture3DProvider)
public:
    const Vector& getUris() const { return m_imagesUri; }
    void setUris(const Vector& uris) { m_imagesUri = uris; }
    virtual void load(Texture* texture) = 0;
};

class FlipbookProvider : public Texture3DProvider {
    LTG_DECLARE_RTTI(FlipbookProvider)
public:
    FlipbookProvider();
    void setImageUri(const std::string& uri) { setUri(0, uri); }
    int getRows() const { return m_rows; }
    void setRows(int r) { m_rows = r; }
    int getCols() const { return m_cols; }
    void setCols(int c) { m_cols = c; }
    void load(Texture* texture) override;

private:
    int m_rows = 1;
    int m_cols = 1;
};

class VFProvider : public Texture3DProvider {
    LTG_DECLARE_RTTI(VFProvider)
public:
    VFProvider();
    void setImageUri(const std::string& uri) { setUri(0, uri); }
    void load(Texture* texture) override;
};

}  // namespace LustrinEngine
