#include "effect/Features/2DStickerV3/parser/Sticker2DV3Parser.h"

#include <cjson/cJSON.h>

#include <memory>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

const char* const kSticker2DV3RelationNames[STICKER_V3_RELATION_COUNT] = {
    "foreground", "face106", "hand", "cat", "body", "licensePlate", "dog",
    "object", "joint", "arscan", "mug", "teeth", "nail"};

int32_t sticker2DV3RelationKind(const std::string& name) {
    for (int32_t k = 0; k < STICKER_V3_RELATION_COUNT; ++k)
        if (name == kSticker2DV3RelationNames[k]) return k;
    return -1;
}

const vqe_2dsticker_v3_clip_st* vqe_filter_2dsticker_v3_st::findClip(const std::string& entity,
                                                                     const std::string& clip) const {
    auto e = parts.find(entity);
    if (e == parts.end()) return nullptr;
    auto c = e->second.clips.find(clip);
    return c == e->second.clips.end() ? nullptr : &c->second;
}

vqe_2dsticker_v3_clip_st* vqe_filter_2dsticker_v3_st::findClip(const std::string& entity, const std::string& clip) {
    return const_cast<vqe_2dsticker_v3_clip_st*>(
        static_cast<const vqe_filter_2dsticker_v3_st*>(this)->findClip(entity, clip));
}

bool Sticker2DV3Parser::registerParser() {
    ParserFactory::registerParser(vqe_filter_2dsticker_v3_st::TYPE_NAME, [] { return new Sticker2DV3Parser(); });
    return true;
}

vqe_protocol_param_st* Sticker2DV3Parser::createProtocol() { return new vqe_filter_2dsticker_v3_st(); }

bool Sticker2DV3Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    if (!content || !param) return false;
    if (!BaseParser::parseContent(content, param)) return false;
    auto* record = dynamic_cast<vqe_filter_2dsticker_v3_st*>(param);
    if (!record) return false;
    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) return false;
    std::string file;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, file)) return false;
    const bool ok = parseStickerConfigFile(file, getResourceDir(), record);
    if (ok) record->filterType = vqe_filter_2dsticker_v3_st::TYPE_NAME;
    return ok;
}

bool Sticker2DV3Parser::parseStickerConfigFile(const std::string& path, const std::string& dir,
                                               vqe_filter_2dsticker_v3_st* param) {
    if (!param) return false;
    std::string text;
    if (!VQEBasic::readPackageText(dir, path, text) || text.empty()) {
        VQE_LOGD("Parser: Sticker2DV3Parser:: sticker config file %s is not valid.....", path.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!root) {
        VQE_LOGD("Parser: Sticker2DParseUtil: cJson %s parse fail.....", path.c_str());
        return false;
    }
    if (!parseStickerConfig(root.get(), dir, param)) {
        VQE_LOGD("Parser: Sticker2DParseUtil: file %s content parse fail.....", path.c_str());
        return false;
    }
    return true;
}

bool Sticker2DV3Parser::parseStickerConfig(const cJSON* root, const std::string& dir,
                                           vqe_filter_2dsticker_v3_st* param) {
    if (!root || !param) return false;
    std::vector<std::string> names;
    if (!JsonUtil::getStringArray(root, "texturefiles", names)) return false;
    for (const std::string& name : names) {
        // Image names are package content: one that leaves the package fails the sticker.
        std::string path;
        if (!VQEBasic::PackagePath::resolve(dir, name, path)) return false;
        param->texturefiles.push_back(path);
    }
    m_textureCount = param->texturefiles.size();
    const cJSON* parts = JsonUtil::getJsonObject(root, "parts");
    if (!parts) return false;
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, parts) {
        if (!parseParts(member, param)) return false;
    }
    return true;
}

bool Sticker2DV3Parser::parseParts(const cJSON* member, vqe_filter_2dsticker_v3_st* param) {
    if (!member || !param || !member->string) return false;
    vqe_2dsticker_v3_entity_st entity;
    entity.name = member->string;
    if (!parseEntity(member, entity)) return false;
    // A repeated entity name keeps the first entity.
    param->parts.emplace(entity.name, std::move(entity));
    return true;
}

bool Sticker2DV3Parser::parseEntity(const cJSON* object, vqe_2dsticker_v3_entity_st& record) {
    if (!object) return false;
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, object) {
        if (!parseClip(member, record)) return false;
    }
    return true;
}

bool Sticker2DV3Parser::parseClip(const cJSON* member, vqe_2dsticker_v3_entity_st& entity) {
    if (!member || !member->string) return false;
    vqe_2dsticker_v3_clip_st clip;
    clip.name = member->string;
    if (!parseClipObject(member, clip)) return false;
    // A repeated clip name keeps the first clip.
    entity.clips.emplace(clip.name, std::move(clip));
    return true;
}

bool Sticker2DV3Parser::parseClipObject(const cJSON* object, vqe_2dsticker_v3_clip_st& clip) {
    const cJSON* textureIdx = JsonUtil::getJsonObject(object, "textureIdx");
    if (!textureIdx) return false;
    if (!JsonUtil::getStringObject(textureIdx, "type", clip.type)) return false;
    const auto inTextures = [this](int32_t i) { return i >= 0 && static_cast<size_t>(i) < m_textureCount; };
    if (clip.type == "image") {
        if (const cJSON* range = JsonUtil::getJsonArray(textureIdx, "range")) {
            std::vector<int> ends;
            if (!JsonUtil::toIntArray(range, ends) || ends.size() < 2) return false;
            // Both ends are checked before expanding, so a huge range costs nothing.
            if (!inTextures(ends[0]) || !inTextures(ends[1])) {
                VQE_LOGE("Sticker2DV3Parser: clip %s range [%d, %d] outside the %zu texture files",
                         clip.name.c_str(), ends[0], ends[1], m_textureCount);
                return false;
            }
            const int step = ends[0] <= ends[1] ? 1 : -1;
            for (int i = ends[0];; i += step) {
                clip.idx.push_back(i);
                if (i == ends[1]) break;
            }
        } else {
            std::vector<int> idx;
            if (!JsonUtil::getIntArray(textureIdx, "idx", idx)) return false;
            for (int i : idx) {
                if (!inTextures(i)) {
                    VQE_LOGE("Sticker2DV3Parser: clip %s frame %d outside the %zu texture files", clip.name.c_str(),
                             i, m_textureCount);
                    return false;
                }
            }
            clip.idx.assign(idx.begin(), idx.end());
        }
    } else if (clip.type == "texture") {
        if (!JsonUtil::getStringObject(textureIdx, "renderCacheKey", clip.renderCacheKey)) return false;
    } else if (clip.type == "mp4") {
        return false;
    }

    if (!JsonUtil::getIntObject(object, "width", clip.width)) return false;
    if (!JsonUtil::getIntObject(object, "height", clip.height)) return false;
    clip.blendMode = 0;
    JsonUtil::getIntObject(object, "blendMode", clip.blendMode);
    clip.linearMix = false;
    JsonUtil::getBoolObject(object, "linearMix", clip.linearMix);
    std::vector<int> adaption;
    // Fewer than two modes cannot say which edge to pin to: taken as absent.
    if (JsonUtil::getIntArray(object, "multiResolutionAdaption", adaption) && adaption.size() >= 2)
        clip.multiResolutionAdaption.assign(adaption.begin(), adaption.begin() + 2);
    else
        clip.multiResolutionAdaption = {-1, -1};
    clip.alphaFactor = 1.0f;
    JsonUtil::getFloatObject(object, "alphaFactor", clip.alphaFactor);
    if (!JsonUtil::getStringObject(object, "transformType", clip.transformType)) return false;
    const cJSON* transform = JsonUtil::getJsonObject(object, "transformParams");
    if (!transform || !parseTransformParams(transform, clip.transformParams)) return false;
    if (!JsonUtil::getIntObject(object, "zorder", clip.zorder)) return false;
    JsonUtil::getFloatObject(object, "fps", clip.fps);
    JsonUtil::getIntObject(object, "stretchMode", clip.stretchMode);
    JsonUtil::getBoolObject(object, "sendLocationInfo", clip.sendLocationInfo);
    JsonUtil::getFloatObject(object, "rotate", clip.rotate);
    JsonUtil::getIntObject(object, "ispremult", clip.ispremult);
    JsonUtil::getIntObject(object, "preloadCount", clip.preloadCount);
    JsonUtil::getFloatObject(object, "preloadErrMargin", clip.preloadErrMargin);
    if (const cJSON* gender = JsonUtil::getJsonObject(object, "gender")) {
        int type = 0;
        JsonUtil::getIntObject(gender, "type", type);
        clip.gender.type = static_cast<uint8_t>(type);
        clip.gender.threshlod = 0.5f;
        JsonUtil::getFloatObject(gender, "threshlod", clip.gender.threshlod);
    }
    return true;
}

bool Sticker2DV3Parser::parseTransformParams(const cJSON* transform,
                                             vqe_2dsticker_v3_transform_params_follow_st& record) {
    const cJSON* relation = JsonUtil::getJsonObject(transform, "relation");
    if (!relation) return false;
    record.relation.assign(STICKER_V3_RELATION_COUNT, 0);
    for (int k = 0; k < STICKER_V3_RELATION_COUNT; ++k)
        JsonUtil::getIntObject(relation, kSticker2DV3RelationNames[k], record.relation[k]);

    std::vector<int> indices;
    if (!JsonUtil::getIntArray(transform, "relationIndex", indices)) return false;
    record.relationIndex.assign(indices.begin(), indices.end());
    JsonUtil::getBoolObject(transform, "relationIndexById", record.relationIndexById);
    JsonUtil::getIntObject(transform, "relationRefOrder", record.relationRefOrder);

    const cJSON* position = JsonUtil::getJsonObject(transform, "position");
    if (!position) return false;
    record.position.assign(4, vqe_2dsticker_v3_position_st());
    static const char* const kPointKeys[4] = {"point0", "point1", "point2", "point3"};
    for (int k = 0; k < 4; ++k) {
        const cJSON* entry = JsonUtil::getJsonObject(position, kPointKeys[k]);
        if (!entry) {
            if (k == 0) return false;
            continue;
        }
        const cJSON* points = JsonUtil::getJsonArray(entry, "point");
        if (!points || cJSON_GetArraySize(points) == 0) return false;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, points) {
            if (!parsePoint(item, record, k)) return false;
        }
        std::vector<float> anchor;
        if (!JsonUtil::getFloatArray(entry, "anchor", anchor) || anchor.size() < 2) return false;
        record.position[k].anchor = VRC::Vec2(anchor[0], anchor[1]);
        record.position[k].hasAnchor = true;
    }
    JsonUtil::getIntObject(transform, "stretchType", record.stretchType);
    JsonUtil::getStringObject(transform, "arscanType", record.arscanType);

    const cJSON* scale = JsonUtil::getJsonObject(transform, "scale");
    if (record.position[1].hasAnchor) {
        // Two-point follow takes its width from the two anchors; only Y may be given.
        if (const cJSON* y = JsonUtil::getJsonObject(scale, "scaleY")) parseScale(y, record.scaleY);
    } else {
        if (!scale) return false;
        const cJSON* x = JsonUtil::getJsonObject(scale, "scaleX");
        const cJSON* y = JsonUtil::getJsonObject(scale, "scaleY");
        if (!x && !y) return false;
        if (x) parseScale(x, record.scaleX);
        if (y) parseScale(y, record.scaleY);
    }
    JsonUtil::getIntObject(transform, "rotationType", record.rotationType);
    return true;
}

bool Sticker2DV3Parser::parsePoint(const cJSON* object, vqe_2dsticker_v3_transform_params_follow_st& record,
                                   int position) {
    if (!object || position < 0 || position >= static_cast<int>(record.position.size())) return false;
    vqe_2dsticker_v3_position_point_st point;
    if (!JsonUtil::getStringObject(object, "relationType", point.relationType)) return false;
    if (!JsonUtil::getIntObject(object, "relationRef", point.relationRef)) return false;
    if (!JsonUtil::getStringObject(object, "idx", point.idx)) return false;
    if (!JsonUtil::getFloatObject(object, "weight", point.weight)) return false;
    record.position[position].points.push_back(std::move(point));
    return true;
}

bool Sticker2DV3Parser::parseScale(const cJSON* object, vqe_2dsticker_v3_scale_st& record) {
    const auto readPoint = [](const cJSON* p, vqe_2dsticker_v3_scale_point_st& out) {
        if (!p) return false;
        bool ok = JsonUtil::getStringObject(p, "relationType", out.relationType);
        ok = JsonUtil::getIntObject(p, "relationRef", out.relationRef) && ok;
        ok = JsonUtil::getStringObject(p, "idx", out.idx) && ok;
        return ok;
    };
    record.valid = true;
    const bool start = readPoint(JsonUtil::getJsonObject(object, "start_idx"), record.start);
    const bool end = readPoint(JsonUtil::getJsonObject(object, "end_idx"), record.end);
    if (!start || !end) record.valid = false;
    record.hasFactor = JsonUtil::getFloatObject(object, "factor", record.factor);
    return true;
}

}  // namespace VQE
