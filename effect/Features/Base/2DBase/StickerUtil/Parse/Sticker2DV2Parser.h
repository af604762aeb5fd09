#pragma once
// Configuration parser of the second-generation 2D sticker ("2DStickerV2"):
// the same content and sticker file as the first generation.

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParser.h"

namespace VQE {

class Sticker2DV2Parser : public Sticker2DParser {
public:
    static constexpr const char* TYPE_NAME = "2DStickerV2";

    static void registerParser();

    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
