#pragma once
// Configuration parser of the third-generation 2D sticker ("2DStickerV3").
//
// The feature's "content" names a sticker file ("path") inside the package;
// that file lists the sticker's images ("texturefiles") and its entities and
// clips ("parts").  Any failure fails the whole sticker.  Image and file
// names are package content: a name that leaves the package is refused.

#include <string>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Records.h"
#include "effect/base/BaseParser.h"

struct cJSON;

namespace VQE {

class Sticker2DV3Parser : public BaseParser {
public:
    // Registers the parser under "2DStickerV3"; true.
    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    bool parseStickerConfigFile(const std::string& path, const std::string& dir, vqe_filter_2dsticker_v3_st* param);
    bool parseStickerConfig(const cJSON* root, const std::string& dir, vqe_filter_2dsticker_v3_st* param);
    bool parseParts(const cJSON* member, vqe_filter_2dsticker_v3_st* param);
    bool parseEntity(const cJSON* entity, vqe_2dsticker_v3_entity_st& record);
    bool parseClip(const cJSON* member, vqe_2dsticker_v3_entity_st& entity);
    bool parseClipObject(const cJSON* clip, vqe_2dsticker_v3_clip_st& record);
    bool parseTransformParams(const cJSON* transform, vqe_2dsticker_v3_transform_params_follow_st& record);
    bool parsePoint(const cJSON* point, vqe_2dsticker_v3_transform_params_follow_st& record, int position);
    bool parseScale(const cJSON* scale, vqe_2dsticker_v3_scale_st& record);

private:
    // The image count of the sticker being parsed: frame indices must lie below it.
    size_t m_textureCount = 0;
};

}  // namespace VQE
