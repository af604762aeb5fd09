#include "effect/Features/Base/2DBase/StickerUtil/Parse/StickerPartsParseUtil.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/ParsePointUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

constexpr int32_t kStreamingPreloadFrames = 3;

bool readInt(const cJSON* node, const char* key, int32_t& out) {
    int value = 0;
    if (!JsonUtil::getIntObject(node, key, value)) {
        VQE_LOGD("Parser: sticker part has no \"%s\"", key);
        return false;
    }
    out = value;
    return true;
}

int32_t saturatingProduct(int32_t a, int32_t b) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, p)));
}

}  // namespace

bool StickerPartsParseUtil::parsePartsSticker(const cJSON* member, const std::string& resourceDir,
                                              vqe_2dsticker_st& sticker) {
    if (!member || !member->string) return false;
    vqe_2dsticker_object_st object;
    if (!parseStickerObject(member, object)) {
        VQE_LOGD("Parser: sticker part %s fails", member->string);
        return false;
    }
    object.name = member->string;
    object.resourceDir = resourceDir;
    sticker.stickerObjects.push_back(std::move(object));
    return true;
}

bool StickerPartsParseUtil::parseStickerObject(const cJSON* node, vqe_2dsticker_object_st& object) {
    if (!cJSON_IsObject(node)) return false;
    if (const cJSON* messages = cJSON_GetObjectItem(node, "messageInfo")) {
        if (!TimeLineMessageParser::parseMessage(messages, *object.messageProtocol)) return false;
        object.messagesRegistered = false;
        object.messageDriven = true;
    }
    int value = 0;
    if (JsonUtil::getIntObject(node, "hdrTransType", value)) object.hdrTransType = value;
    if (JsonUtil::getIntObject(node, "blendMode", value)) object.blendMode = value;
    JsonUtil::getFloatObject(node, "alphaFactor", object.alphaFactor);
    if (!readInt(node, "frameCount", object.frameCount)) return false;
    // Frames of one part: each has a path and a load slot made up front.
    // Ten thousand frames is over five minutes of animation at 30 fps.
    constexpr int32_t kMaxStickerFrames = 10000;
    if (object.frameCount > kMaxStickerFrames) {
        VQE_LOG(6, "StickerPartsParseUtil: part refused, %d frames (at most %d)", object.frameCount,
                kMaxStickerFrames);
        return false;
    }
    if (!readInt(node, "width", object.width)) return false;
    if (!readInt(node, "height", object.height)) return false;
    if (!readInt(node, "positionType", object.positionType)) return false;
    if (!readInt(node, "positionRelationType", object.positionRelationType)) return false;
    if (!ParseDetectActionUtil::parseDetectAction(node, &object.detectAction)) return false;
    if (!readInt(node, "zPosition", object.zPosition)) return false;
    if (!parsePosition(JsonUtil::getJsonObject(node, "position"), object)) return false;
    if (!parseRotateCenter(JsonUtil::getJsonArray(node, "rotateCenter"), object)) return false;
    if (!parseScale(JsonUtil::getJsonObject(node, "scale"), object)) return false;
    // A triggered part starts played out: it stays hidden until its trigger arms it.
    if (object.detectAction.triggerType != 0) {
        object.loopCount = object.detectAction.triggerLoop;
        object.showCount = saturatingProduct(object.detectAction.triggerLoop, object.frameCount);
    }
    return true;
}

bool StickerPartsParseUtil::parsePointArray(const cJSON* node, std::vector<vqe_detect_point_st>& points) {
    if (!cJSON_IsArray(node)) return false;
    for (const cJSON* element = node->child; element; element = element->next) {
        vqe_detect_point_st point;
        ParsePointUtil::parsePoint(element, point);
        points.push_back(point);
    }
    return true;
}

bool StickerPartsParseUtil::parsePosition(const cJSON* node, vqe_2dsticker_object_st& object) {
    if (!node) return false;
    if (!parsePointArray(JsonUtil::getJsonArray(node, "positionX"), object.positionX)) return false;
    if (!parsePointArray(JsonUtil::getJsonArray(node, "positionY"), object.positionY)) return false;
    return !(object.positionX.empty() && object.positionY.empty());
}

bool StickerPartsParseUtil::parseRotateCenter(const cJSON* node, vqe_2dsticker_object_st& object) {
    return parsePointArray(node, object.rotateCenter);
}

bool StickerPartsParseUtil::parseScale(const cJSON* node, vqe_2dsticker_object_st& object) {
    if (!node) return false;
    const cJSON* x = JsonUtil::getJsonObject(node, "scaleX");
    const cJSON* y = JsonUtil::getJsonObject(node, "scaleY");
    if (!x || !y) return false;
    return parsePointArray(JsonUtil::getJsonArray(x, "pointA"), object.xPointA) &&
           parsePointArray(JsonUtil::getJsonArray(x, "pointB"), object.xPointB) &&
           parsePointArray(JsonUtil::getJsonArray(y, "pointA"), object.yPointA) &&
           parsePointArray(JsonUtil::getJsonArray(y, "pointB"), object.yPointB);
}

void StickerPartsParseUtil::calculatePreloadFrameCount(vqe_2dsticker_st& sticker, int memoryCacheMB) {
    std::sort(sticker.stickerObjects.begin(), sticker.stickerObjects.end(), vqe_2dsticker_object_st::compareMem);
    const int64_t limitMB = std::min(VRC::SequenceMemoryCacheManager::getInstance()->getMaxMemCache(), memoryCacheMB);
    int64_t budget = limitMB * 1048576;
    for (vqe_2dsticker_object_st& object : sticker.stickerObjects) {
        const int64_t bytes = static_cast<int64_t>(std::max(0, object.width)) * std::max(0, object.height) *
                              std::max(0, object.frameCount) * 4;
        budget -= bytes;
        object.preloadFrameCount = budget <= 0 ? kStreamingPreloadFrames : object.frameCount;
    }
}

}  // namespace VQE
