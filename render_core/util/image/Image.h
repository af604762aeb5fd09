#pragma once
// A decoded picture in CPU memory, ready to be uploaded as a texture.
//
// CommonImage decodes PNG or JPEG (optionally premultiplying alpha) or takes
// raw pixels; CompressedImage keeps the ETC2 payload of a PKM 2.0 file as it
// is.  loadFile prefers a compressed sibling (the same name ending in "pkm").
// Failures are logged and give null or an image that is not valid.

#include <memory>
#include <string>

#include "render_core/core/Referenced.h"
#include "render_core/core/RenderEnums.h"

class BaseResource;

namespace VRC {

class Image : public Referenced {
public:
    Image() = default;
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Null on failure; the image carries the requested path even when its
    // bytes came from the compressed sibling.
    static std::unique_ptr<Image> loadFile(const std::string& path, int premultAlpha);
    // The same for an image a package holds: the file (or its compressed
    // sibling) is opened through VQEBasic::readPackageText, so one whose real
    // path leaves `root` is refused (logged) and null is answered.  An empty
    // `root`, or one `path` is not under, means the folder holding `path`.
    static std::unique_ptr<Image> loadPackageFile(const std::string& root, const std::string& path,
                                                  int premultAlpha);
    // Null for missing data or an unknown encoding; otherwise the image,
    // valid or not (callers test isValid).  path only labels the image.
    static std::unique_ptr<Image> loadFromBuffer(const unsigned char* data, int size, const std::string& path,
                                                 int premultAlpha);
    static std::unique_ptr<Image> loadResource(const BaseResource* resource);

    static bool isPng(const unsigned char* data, int size);
    static bool isJpg(const unsigned char* data, int size);
    static bool isPKM(const unsigned char* data, int size);

    virtual bool initWithFileData(const unsigned char* data, int size) = 0;
    virtual bool isValid() const { return m_data != nullptr && m_dataSize >= 0; }
    void reset();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const unsigned char* getData() const { return m_data; }
    unsigned char* getData() { return m_data; }
    int getDataSize() const { return m_dataSize; }
    int getBytePerPixel() const { return m_bytePerPixel; }
    PixelFormat getPixelFormat() const { return static_cast<PixelFormat>(m_pixelFormat); }
    const std::string& getName() const { return m_name; }
    const std::string& getPath() const { return m_path; }

protected:
    using ReleaseFunc = void (*)(void*);
    // Takes ownership of data, freed later with release.
    void setData(unsigned char* data, int size, ReleaseFunc release);
    void releaseData();

    int m_width = 0;
    int m_height = 0;
    unsigned char* m_data = nullptr;
    int m_dataSize = 0;
    int m_bytePerPixel = 4;
    int32_t m_pixelFormat = PF_UNKNOWN;
    std::string m_name;
    std::string m_path;

private:
    ReleaseFunc m_release = nullptr;
};

class CommonImage : public Image {
public:
    // Decodes PNG or JPEG bytes with the file's own channel count.
    bool initWithFileData(const unsigned char* data, int size) override;
    // Copies raw pixels of 1 (alpha), 3 (RGB) or 4 (RGBA, never premultiplied)
    // bytes per pixel; the byte count decides.
    bool initWithData(const std::string& name, const unsigned char* data, int size, int width, int height);

    void setPremultAlpha(int premult) { m_premultAlpha = premult; }
    int getPremultAlpha() const { return m_premultAlpha; }

    // RGB = (RGB x (A + 1)) >> 8 for each RGBA pixel, in place.
    static void premultipliedAlpha(unsigned char* pixels, int width, int height);

private:
    int m_premultAlpha = 1;
};

class CompressedImage : public Image {
public:
    // Keeps the ETC2 RGBA8 blocks of a PKM 2.0 file; the header's padded size
    // becomes the image size.
    bool initWithFileData(const unsigned char* data, int size) override;
};

}  // namespace VRC
