#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"

#include <cjson/cJSON.h>

#include "render_core/util/file/File.h"
#include "render_core/util/file/FileUtil.h"

namespace CurveEngine {

namespace {

float number(const cJSON* object, const char* key, float fallback) {
    const cJSON* item = object ? cJSON_GetObjectItemCaseSensitive(object, key) : nullptr;
    return cJSON_IsNumber(item) ? static_cast<float>(item->valuedouble) : fallback;
}

VRC::Vec4 rect(const cJSON* object, const VRC::Vec4& fallback) {
    if (!cJSON_IsObject(object)) return fallback;
    return VRC::Vec4(number(object, "x", fallback.x), number(object, "y", fallback.y), number(object, "w", fallback.z),
                     number(object, "h", fallback.w));
}

}  // namespace

void curve_atlas_frame_st::clear() {
    filename.clear();
    frame = VRC::Vec4::BLACK;
    spriteSourceSize = VRC::Vec4::BLACK;
    sourceSize = VRC::Vec2(0.0f, 0.0f);
    rotated = false;
    trimmed = false;
}

bool AtlasProtocol::setDataFilePath(const std::string& path) {
    int size = 0;
    std::unique_ptr<unsigned char[]> data(VRC::FileUtil::readFileData(path.c_str(), size, true));
    if (!data || size <= 0) return false;
    cJSON* json = cJSON_ParseWithLength(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size));
    if (!json) return false;
    setJsonData(json);
    cJSON_Delete(json);
    return true;
}

void AtlasProtocol::setJsonData(const cJSON* json) {
    m_frames.clear();
    m_uvFrames.clear();
    const cJSON* frames = json ? cJSON_GetObjectItemCaseSensitive(json, "frames") : nullptr;
    if (cJSON_IsArray(frames)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, frames) {
            auto record = std::make_shared<curve_atlas_frame_st>();
            const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "filename");
            if (cJSON_IsString(name)) record->filename = name->valuestring;
            record->rotated = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(item, "rotated"));
            record->trimmed = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(item, "trimmed"));
            record->frame = rect(cJSON_GetObjectItemCaseSensitive(item, "frame"), record->frame);
            record->spriteSourceSize =
                rect(cJSON_GetObjectItemCaseSensitive(item, "spriteSourceSize"), record->spriteSourceSize);
            const cJSON* source = cJSON_GetObjectItemCaseSensitive(item, "sourceSize");
            record->sourceSize = VRC::Vec2(number(source, "w", 0.0f), number(source, "h", 0.0f));
            m_frames.push_back(record);
        }
    }
    const cJSON* meta = json ? cJSON_GetObjectItemCaseSensitive(json, "meta") : nullptr;
    const cJSON* size = meta ? cJSON_GetObjectItemCaseSensitive(meta, "size") : nullptr;
    m_atlasSize = VRC::Vec2(number(size, "w", 0.0f), number(size, "h", 0.0f));
    const float w = m_atlasSize.x, h = m_atlasSize.y;
    for (const auto& f : m_frames) {
        const float a = f->rotated ? f->frame.w : f->frame.z;
        const float b = f->rotated ? f->frame.z : f->frame.w;
        // An atlas without a "meta" size gives no usable coordinates.
        VRC::Texture::Frame uv(w > 0 ? f->frame.x / w : 0.0f, h > 0 ? f->frame.y / h : 0.0f,
                               w > 0 ? (f->frame.x + a) / w : 0.0f, h > 0 ? (f->frame.y + b) / h : 0.0f, f->rotated);
        uv.offset = VRC::Vec2(f->spriteSourceSize.x, f->spriteSourceSize.y);
        uv.size = VRC::Vec2(f->spriteSourceSize.z, f->spriteSourceSize.w);
        uv.sourceSize = f->sourceSize;
        m_uvFrames.push_back(uv);
    }
}

VRC::Vec2 AtlasProtocol::getFrameSize(int index) const {
    if (index < 0 || index >= static_cast<int>(m_frames.size())) return VRC::Vec2(0.0f, 0.0f);
    return m_frames[index]->sourceSize;
}

bool AtlasProtocol::setAtlasTexture(VRC::Texture* texture) {
    m_atlasTexture = texture;
    return true;
}

VRC::Texture* AtlasProtocol::getAtlasTexture() const {
    if (!m_atlasTexture) return nullptr;
    if (static_cast<float>(m_atlasTexture->getWidth()) != m_atlasSize.x ||
        static_cast<float>(m_atlasTexture->getHeight()) != m_atlasSize.y)
        return nullptr;
    return m_atlasTexture.get();
}

}  // namespace CurveEngine
