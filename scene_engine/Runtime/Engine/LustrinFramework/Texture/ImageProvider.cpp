#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ImageProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"

namespace LustrinEngine {

// The two bases: abstract, on the plain heap, no creation by name.
class ImageProviderRTTI : public RTTIType<ImageProvider, Object, ImageProviderRTTI> {
public:
    ImageProviderRTTI() : RTTIType(Name("ImageProvider"), Name("LustrinEngine::ImageProvider")) {
        m_kind = RTTI_KIND_CLASS;
    }
    void bind() override {
        Property::bind("imagesUri", &ImageProvider::getUris, &ImageProvider::setUris, 7);
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(ImageProvider, ImageProviderRTTI, "ImageProvider")

class Texture3DProviderRTTI : public RTTIType<Texture3DProvider, Object, Texture3DProviderRTTI> {
public:
    Texture3DProviderRTTI() : RTTIType(Name("Texture3DProvider"), Name("LustrinEngine::Texture3DProvider")) {
        m_kind = RTTI_KIND_CLASS;
    }
    void bind() override {
        Property::bind("imagesUri", &Texture3DProvider::getUris, &Texture3DProvider::setUris, 7);
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(Texture3DProvider, Texture3DProviderRTTI, "Texture3DProvider")

LTG_CLASS_RTTI(CubeImageProvider, ImageProvider, "CubeImageProvider", "LustrinEngine::CubeImageProvider",
               Method::bind(Method::sig("setImageUri", "texType", "uri"), &CubeImageProvider::setImageUri);)
LTG_CLASS_RTTI(CubeCrossImageProvider, ImageProvider, "CubeCrossImageProvider",
               "LustrinEngine::CubeCrossImageProvider",
               Method::bind(Method::sig("setImageUri", "uri"), &CubeCrossImageProvider::setImageUri);)
LTG_CLASS_RTTI(LatLongImageProvider, ImageProvider, "LatLongImageProvider", "LustrinEngine::LatLongImageProvider",
               Method::bind(Method::sig("setImageUri", "uri"), &LatLongImageProvider::setImageUri);)
LTG_CLASS_RTTI(FlipbookProvider, Texture3DProvider, "FlipbookProvider", "LustrinEngine::FlipbookProvider",
               Property::bind("rows", &FlipbookProvider::getRows, &FlipbookProvider::setRows, 7);
               Property::bind("cols", &FlipbookProvider::getCols, &FlipbookProvider::setCols, 7);
               Method::bind(Method::sig("setImageUri", "uri"), &FlipbookProvider::setImageUri);)
LTG_CLASS_RTTI(VFProvider, Texture3DProvider, "VFProvider", "LustrinEngine::VFProvider",
               Method::bind(Method::sig("setImageUri", "uri"), &VFProvider::setImageUri);)

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

void assertLine(const char* condition) {
    LE_LOGE("LEAssert failed:%s, %s(%d)\n", condition, __FILE__, __LINE__);
}

}  // namespace

void ProviderSources::setUri(int index, const std::string& uri) {
    if (index < 0) return;
    while (m_imagesUri.size() <= index) m_imagesUri.pushBack(Variant(std::string()));
    m_imagesUri[index] = Variant(uri);
}

std::string ProviderSources::uri(int index) const {
    return index >= 0 && index < m_imagesUri.size() ? m_imagesUri.get(index).toString() : std::string();
}

int providerImageFileType(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png" || ext == ".tex") return IMPORTER_PNG;
    if (ext == ".jpg" || ext == ".jpeg") return IMPORTER_JPEG;
    if (ext == ".pkm") return IMPORTER_PKM;
    return 0;
}

SharePtr<Image> importProviderImage(Object* owner, const std::string& uri, int kind) {
    if (kind == 0) return SharePtr<Image>();
    SharePtr<Image> image(lustrin_create_object<Image>());
    if (!image) return image;
    image->setName(uri);
    AssetManager* assets = owner ? owner->getAssetManager() : nullptr;
    if (!assets) {
        Quorer* q = Quorer::current();
        assets = q ? q->getAssetManager() : nullptr;
    }
    if (!assets) return SharePtr<Image>();
    SharePtr<Importer> importer(ImporterFactory::createImporter(ImporterType(kind), assets));
    // The package root confines the path: no URI reaches outside it.
    const std::string path = assets->getFullPath(uri);
    if (!importer || path.empty() || !importer->Load(image.get(), path.c_str()) || !image->getData()) {
        return SharePtr<Image>();
    }
    return image;
}

// ---------------------------------------------------------------- cubes

CubeImageProvider::CubeImageProvider() {
    for (int i = 0; i < 6; ++i) m_imagesUri.pushBack(Variant(std::string()));
}

void CubeImageProvider::load(Texture* texture) {
    auto* cube = dynamic_cast<TextureCube*>(texture);
    if (!cube) return;
    if (uriCount() != 6) {
        assertLine("imageCount == 6");
        return;
    }
    SharePtr<Image> images[6];
    for (int f = 0; f < 6; ++f) {
        const int kind = providerImageFileType(uri(f));
        // A face of another kind of file gets no image.
        if (kind == 0) continue;
        images[f] = importProviderImage(this, uri(f), kind);
        if (!images[f]) {
            LE_LOGE("Failed to load %s for cubemap %s", uri(f).c_str(), cube->getName().c_str());
            return;
        }
    }
    Image* raw[6];
    for (int f = 0; f < 6; ++f) raw[f] = images[f].get();
    cube->setAllImages(raw);
}

CubeCrossImageProvider::CubeCrossImageProvider() { m_imagesUri.pushBack(Variant(std::string())); }

namespace {

// Cell (column, row) of each face in a 4 x 3 cross.
void crossCell(int face, int& col, int& row) {
    static const int kCells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    col = face >= 0 && face < 6 ? kCells[face][0] : 0;
    row = face >= 0 && face < 6 ? kCells[face][1] : 0;
}

// Shared by the cross and panorama providers: six faces of size n from the
// source, each made by `make`, handed to the cube, the source's pixels freed.
template <class Make>
void fillFaces(TextureCube* cube, Image* source, int n, Make make) {
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> bytes = make(f);
        SharePtr<Image> face(lustrin_create_object<Image>());
        if (!face) continue;
        face->load(bytes.data(), n, n, source->getDepth(), source->getFormat(), source->getDataType());
        cube->setImage(LTGCubeMapTexType(f), face.get());
    }
    source->releaseMemoryData();
}

// The single source picture of a cross or panorama for a cube; null (and
// the failure logged) when there is none.
SharePtr<Image> singleCubeSource(ImageProvider* provider, Texture* texture, TextureCube*& cube) {
    cube = dynamic_cast<TextureCube*>(texture);
    if (!cube) return SharePtr<Image>();
    if (provider->uriCount() != 1) {
        assertLine("imageCount == 1");
        return SharePtr<Image>();
    }
    const std::string uri = provider->uri(0);
    const int kind = providerImageFileType(uri);
    if (kind == 0) return SharePtr<Image>();
    SharePtr<Image> source = importProviderImage(provider, uri, kind);
    if (!source) LE_LOGE("Failed to load %s for cubemap %s", uri.c_str(), cube->getName().c_str());
    return source;
}

}  // namespace

void CubeCrossImageProvider::load(Texture* texture) {
    TextureCube* cube = nullptr;
    SharePtr<Image> source = singleCubeSource(this, texture, cube);
    if (!source) return;
    const int b = source->getWidth() / 4;
    const int ps = source->perPixelSize();
    // The cut reads 4 x 3 cells: a smaller picture would be read past its end.
    if (b < 1 || source->getHeight() < 3 * b || ps <= 0) {
        LE_LOGE("Cube cross %s for cubemap %s is %dx%d: needs 4 x 3 cells of at least one pixel", uri(0).c_str(),
                cube->getName().c_str(), source->getWidth(), source->getHeight());
        return;
    }
    const auto* src = static_cast<const unsigned char*>(source->getData());
    const size_t stride = size_t(source->getWidth()) * size_t(ps);
    fillFaces(cube, source.get(), b, [&](int f) {
        int col = 0, row = 0;
        crossCell(f, col, row);
        std::vector<unsigned char> out(size_t(b) * size_t(b) * size_t(ps));
        for (int y = 0; y < b; ++y)
            std::memcpy(out.data() + size_t(y) * size_t(b) * size_t(ps),
                        src + size_t(row * b + y) * stride + size_t(col * b) * size_t(ps), size_t(b) * size_t(ps));
        return out;
    });
}

LatLongImageProvider::LatLongImageProvider() { m_imagesUri.pushBack(Variant(std::string())); }

std::vector<unsigned char> LatLongImageProvider::resampleFace(const unsigned char* p, int W, int H, int ps, int face,
                                                              int n) {
    constexpr double kPi = 3.141592653589793;
    std::vector<unsigned char> out(size_t(n) * size_t(n) * size_t(ps));
    for (int r = 0; r < n; ++r) {
        for (int g = 0; g < n; ++g) {
            const float e = float(2.0 * g / n);
            const float i = float(2.0 * r / n);
            float X = -1, Y = -1, Z = -1;
            switch (face) {
                case 0: X = 1 - e, Y = 1, Z = 1 - i; break;
                case 1: X = e - 1, Y = -1, Z = 1 - i; break;
                case 2: X = i - 1, Y = e - 1, Z = 1; break;
                case 3: X = 1 - i, Y = e - 1, Z = -1; break;
                case 4: X = 1, Y = e - 1, Z = 1 - i; break;
                case 5: X = -1, Y = 1 - e, Z = 1 - i; break;
                default: break;
            }
            const float theta = std::atan2(Y, X);
            const float phi = std::atan2(Z, std::hypot(X, Y));
            const float u = float((W / 2.0) * (kPi + theta) / kPi);
            const float v = float((W / 2.0) * (kPi / 2 - phi) / kPi);
            const int x0 = int(std::floor(u));
            const int y0 = int(std::floor(v));
            const float fx = u - float(x0);
            const float fy = v - float(y0);
            const auto wrapX = [W](int x) { return ((x % W) + W) % W; };
            const auto clampY = [H](int y) { return std::min(std::max(y, 0), H - 1); };
            const int xa = wrapX(x0), xb = wrapX(x0 + 1), ya = clampY(y0), yb = clampY(y0 + 1);
            unsigned char* dst = out.data() + (size_t(r) * size_t(n) + size_t(g)) * size_t(ps);
            for (int c = 0; c < ps; ++c) {
                const auto at = [&](int x, int y) { return float(p[(size_t(y) * size_t(W) + size_t(x)) * size_t(ps) + size_t(c)]); };
                const float value = at(xa, ya) * (1 - fx) * (1 - fy) + at(xb, ya) * fx * (1 - fy) +
                                    at(xa, yb) * (1 - fx) * fy + at(xb, yb) * fx * fy;
                dst[c] = (unsigned char)std::min(std::max(std::lround(value), 0L), 255L);
            }
        }
    }
    return out;
}

void LatLongImageProvider::load(Texture* texture) {
    TextureCube* cube = nullptr;
    SharePtr<Image> source = singleCubeSource(this, texture, cube);
    if (!source) return;
    const int n = source->getWidth() / 4;
    const int ps = source->perPixelSize();
    if (n < 1 || source->getHeight() < 1 || ps <= 0) {
        LE_LOGE("Panorama %s for cubemap %s is too small", uri(0).c_str(), cube->getName().c_str());
        return;
    }
    const auto* src = static_cast<const unsigned char*>(source->getData());
    fillFaces(cube, source.get(), n, [&](int f) {
        return resampleFace(src, source->getWidth(), source->getHeight(), ps, f, n);
    });
}

// ---------------------------------------------------------------- volumes

FlipbookProvider::FlipbookProvider() { m_imagesUri.pushBack(Variant(std::string())); }

void FlipbookProvider::load(Texture* texture) {
    auto* volume = dynamic_cast<Texture3D*>(texture);
    if (!volume) return;
    if (m_rows < 1 || m_cols < 1) {
        LE_LOGE("Flipbook %s for texture %s has %d rows and %d columns: both must be at least 1", uri(0).c_str(),
                volume->getName().c_str(), m_rows, m_cols);
        return;
    }
    const int kind = providerImageFileType(uri(0));
    if (kind == 0) return;
    SharePtr<Image> sheet = importProviderImage(this, uri(0), kind);
    if (!sheet) {
        LE_LOGE("Failed to load %s for texture 3D Flipbook file %s", uri(0).c_str(), volume->getName().c_str());
        return;
    }
    const int w = sheet->getWidth() / m_cols;
    const int h = sheet->getHeight() / m_rows;
    const int ps = sheet->perPixelSize();
    if (w < 1 || h < 1 || ps <= 0) {
        LE_LOGE("Flipbook %s for texture %s is smaller than its tiles", uri(0).c_str(), volume->getName().c_str());
        return;
    }
    const int slices = m_rows * m_cols;
    const size_t tileRow = size_t(w) * size_t(ps);
    const size_t stride = size_t(sheet->getWidth()) * size_t(ps);
    std::vector<unsigned char> bytes(tileRow * size_t(h) * size_t(slices));
    const auto* src = static_cast<const unsigned char*>(sheet->getData());
    for (int t = 0; t < slices; ++t) {
        const int col = t % m_cols, row = t / m_cols;
        for (int y = 0; y < h; ++y)
            std::memcpy(bytes.data() + (size_t(t) * size_t(h) + size_t(y)) * tileRow,
                        src + size_t(row * h + y) * stride + size_t(col * w) * size_t(ps), tileRow);
    }
    const LTGPixelFormat format = sheet->getFormat();
    const LTGDataType dataType = sheet->getDataType();
    sheet->load(bytes.data(), w, h, slices, format, dataType);
    volume->storage(sheet.get());
}

VFProvider::VFProvider() { m_imagesUri.pushBack(Variant(std::string())); }

void VFProvider::load(Texture* texture) {
    auto* volume = dynamic_cast<Texture3D*>(texture);
    if (!volume) return;
    const std::string ext = lowerExtension(uri(0));
    const int kind = ext == ".vf" ? IMPORTER_VF : ext == ".fga" ? IMPORTER_FGA : 0;
    if (kind == 0) return;
    SharePtr<Image> image = importProviderImage(this, uri(0), kind);
    if (!image) {
        LE_LOGE("Failed to load %s for texture 3D vf fga file %s", uri(0).c_str(), volume->getName().c_str());
        return;
    }
    volume->storage(image.get());
}

}  // namespace LustrinEngine
