#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Files/FileReader.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/log/LELogSystem.h"
#include "render_core/util/image/DecodeBudget.h"
#include "scene_engine/Runtime/Engine/AssetModule/ArchiveBytes.h"
#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"
#include "scene_engine/Runtime/Engine/AssetModule/HalfFloat.h"
#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

namespace {

using Decoder = bool (*)(Image*, Archive*);

// The image an importer fills; anything else is refused with a line.
Image* targetImage(Object* object, const char* fullPath) {
    if (object && object->isInstanceOfRTTI(Image::getRTTIStatic())) return static_cast<Image*>(object);
    LE_LOGE("image import of '%s': the target is not an Image", fullPath ? fullPath : "");
    return nullptr;
}

// Opens the file, runs the decoder (also on a missing reader, which it
// refuses) and logs the time the import took.
bool importWith(Object* object, const char* fullPath, Decoder decode) {
    Image* image = targetImage(object, fullPath);
    if (!image || !fullPath) return false;
    const auto start = std::chrono::steady_clock::now();
    SharePtr<FileReader> reader = FileUtils::CreateFileReader(fullPath, 0);
    const bool ok = decode(image, reader.get());
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                             .count());
    LE_LOGD("Timecost of load '%s' :%ld ms.\n", fullPath, ms);
    if (reader) reader->Close();
    return ok;
}

// X·Y·Z cells within the decode budget and their bytes within 32 bits.
bool volumeAccepted(int64_t x, int64_t y, int64_t z, int components, const char* what) {
    if (x <= 0 || y <= 0 || z <= 0) {
        LE_LOGE("%s: volume %lld x %lld x %lld refused", what, static_cast<long long>(x), static_cast<long long>(y),
                static_cast<long long>(z));
        return false;
    }
    const bool cellsOk = VRC::withinDecodeBudget(x * y, z);
    const bool bytesOk = x * y * z * components * 2 <= int64_t(UINT32_MAX);
    if (!cellsOk || !bytesOk) {
        LE_LOGE("%s: volume %lld x %lld x %lld is above the decode budget", what, static_cast<long long>(x),
                static_cast<long long>(y), static_cast<long long>(z));
        return false;
    }
    return true;
}

int16_t littleEndian16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

float littleEndianFloat(const uint8_t* p) {
    const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

bool PngImporter::Load(Object* image, const char* fullPath) { return importWith(image, fullPath, &PngUtil::DecodePNG); }

bool CompressedImagePKMImporter::Load(Object* image, const char* fullPath) {
    return importWith(image, fullPath, &CompressedImageUtil::DecodePKM);
}

bool FgaImporter::Load(Object* image, const char* fullPath) { return importWith(image, fullPath, &DecodeFGA); }

bool VfImporter::Load(Object* image, const char* fullPath) { return importWith(image, fullPath, &DecodeVF); }

void VfImporter::setUpTexture3D(Texture* texture) {
    if (!texture) return;
    texture->setFilterMin(LTGFilterMode::LINEAR);
    texture->setFilterMag(LTGFilterMode::LINEAR);
    texture->setFilterMipmap(LTGFilterMipmapMode::NONE);
    texture->setWrapMode_S(LTGWrapMode::CLAMP);
    texture->setWrapMode_T(LTGWrapMode::CLAMP);
    texture->setWrapMode_R(LTGWrapMode::CLAMP);
    texture->setMaxAnisotropy(1);
}

bool FgaImporter::DecodeFGA(Image* image, Archive* archive) {
    LE_ASSERT_RETURN(image, false);
    LE_ASSERT_RETURN(archive, false);
    std::vector<uint8_t> bytes;
    readArchiveBytes(archive, bytes);
    // The grid: digits up to each comma, three times.
    int64_t grid[3] = {0, 0, 0};
    int found = 0;
    size_t i = 0;
    int64_t value = 0;
    for (; i < bytes.size() && found < 3; ++i) {
        const uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Saturates: a size this long is refused below, never wrapped.
            value = value > (int64_t(1) << 40) ? value : value * 10 + (c - '0');
        } else if (c == ',') {
            grid[found++] = value;
            value = 0;
        }
    }
    if (found < 3) {
        LE_LOGE("FgaImporter::DecodeFGA: the file ends before its grid size");
        return false;
    }
    if (!volumeAccepted(grid[0], grid[1], grid[2], 3, "FgaImporter::DecodeFGA")) return false;
    const size_t capacity = size_t(grid[0] * grid[1] * grid[2] * 3);
    // Cells the file leaves out stay 0.
    std::vector<uint16_t> halves(capacity, 0);
    size_t stored = 0;
    int bounds = 0;
    float g = 0.0f;
    bool negative = false, inFraction = false;
    double whole = 0.0, scale = 1.0;
    for (; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (inFraction) {
                scale *= 0.1;
                whole += (c - '0') * scale;
            } else {
                whole = whole * 10.0 + (c - '0');
            }
        } else if (c == ',') {
            const float v = float(negative ? -whole : whole);
            if (bounds < 6) {
                g = v;  // the sixth bound, the maximum Z, is the one kept
                ++bounds;
            } else if (stored < capacity) {
                halves[stored++] = Float2Half(v / std::fabs(g));
            }
            negative = inFraction = false;
            whole = 0.0;
            scale = 1.0;
        }
    }
    return image->load(halves.data(), int(grid[0]), int(grid[1]), int(grid[2]), LTGPixelFormat::RGB16Sfloat,
                       LTGDataType::S16);
}

bool VfImporter::DecodeVF(Image* image, Archive* archive) {
    LE_ASSERT_RETURN(image, false);
    LE_ASSERT_RETURN(archive, false);
    std::vector<uint8_t> bytes;
    readArchiveBytes(archive, bytes);
    const int64_t size = int64_t(bytes.size());
    LE_ASSERT_RETURN(size >= 10, false);
    const int components = bytes[3] == 'V' ? 3 : 1;
    const int64_t x = littleEndian16(bytes.data() + 4), y = littleEndian16(bytes.data() + 6),
                  z = littleEndian16(bytes.data() + 8);
    // Two negative sizes would multiply to a positive count and pass the length check.
    if (!volumeAccepted(x, y, z, components, "VfImporter::DecodeVF")) return false;
    const int64_t count = components * x * y * z;
    const int64_t requiredLength = 10 + 4 * count;
    LE_ASSERT_RETURN(size == requiredLength, false);
    std::vector<uint16_t> halves(static_cast<size_t>(count));
    const float kTiny = 4e-5f;
    for (int64_t k = 0; k < count; ++k) {
        float v = littleEndianFloat(bytes.data() + 10 + 4 * k);
        if (v == 0.0f) {
            halves[size_t(k)] = 0;  // a zero stays +0
            continue;
        }
        if (std::fabs(v) < kTiny) v = std::copysign(kTiny, v);
        halves[size_t(k)] = Float2Half(v);
    }
    const LTGPixelFormat format = components == 3 ? LTGPixelFormat::RGB16Sfloat : LTGPixelFormat::R16Sfloat;
    return image->load(halves.data(), int(x), int(y), int(z), format, LTGDataType::S16);
}

}  // namespace LustrinEngine
