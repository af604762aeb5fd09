#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParseUtil.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <memory>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/StickerPartsParseUtil.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

namespace {
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
}  // namespace

bool Sticker2DParseUtil::parseStickerConfigFile(const std::string& configPath, const std::string& resourceDir,
                                                vqe_2dsticker_st& sticker, int memoryCacheMB) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(configPath.c_str());
    if (!file || file->isEmpty()) {
        VQE_LOGE("Parser: Sticker2DParseUtil:: sticker config file %s is not valid.....", configPath.c_str());
        return false;
    }
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLength(
        reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())));
    if (!root) {
        VQE_LOGE("Parser: Sticker2DParseUtil: cJson %s parse fail.....", configPath.c_str());
        return false;
    }
    if (!parseStickerConfig(root.get(), resourceDir, sticker)) {
        VQE_LOGE("Parser: Sticker2DParseUtil: file %s content parse fail.....", configPath.c_str());
        return false;
    }
    StickerPartsParseUtil::calculatePreloadFrameCount(sticker, memoryCacheMB);
    std::sort(sticker.stickerObjects.begin(), sticker.stickerObjects.end());
    return true;
}

bool Sticker2DParseUtil::parseStickerConfig(const cJSON* root, const std::string& resourceDir,
                                            vqe_2dsticker_st& sticker) {
    const cJSON* parts = VRC::JsonUtil::getJsonObject(root, "parts");
    if (!parts) return false;
    VRC::JsonUtil::getStringObject(parts, "version", sticker.version);
    VRC::JsonUtil::getStringObject(root, "version", sticker.version);
    sticker.resourceDir = resourceDir;
    // Parts in one sticker: each is a processor with its own frames and
    // loader; real stickers place a few dozen at most.
    constexpr int kMaxStickerParts = 256;
    const int count = cJSON_GetArraySize(parts);
    if (count > kMaxStickerParts) {
        VQE_LOG(6, "Sticker2DParseUtil: %s refused, %d parts (at most %d)", resourceDir.c_str(), count,
                kMaxStickerParts);
        return false;
    }
    bool first = true;
    for (const cJSON* member = parts->child; member; member = member->next) {
        // "version" inside "parts" is the sticker's, not a part.
        if (!cJSON_IsObject(member) && member->string && std::string(member->string) == "version") continue;
        if (!StickerPartsParseUtil::parsePartsSticker(member, resourceDir, sticker)) {
            if (first) return false;
            break;
        }
        first = false;
    }
    return true;
}

}  // namespace VQE
