#pragma once
// Configuration parser of the first-generation 2D sticker ("2DSticker").
//
// The feature's content object names the sticker configuration file ("path",
// inside the feature folder) and optionally a preload budget in MiB
// ("memoryCache"; the process-wide sequence cache limit when absent).

#include <string>

#include "effect/base/BaseParser.h"

namespace VQE {

class Sticker2DParser : public BaseParser {
public:
    static constexpr const char* TYPE_NAME = "2DSticker";

    static void registerParser();

    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    vqe_protocol_param_st* createProtocol() override;

    int getMemoryCache() const { return m_memoryCache; }

protected:
    // Shared by both generations: reads the content and the sticker file
    // into `param` and names the record's type.
    bool parseStickerContent(cJSON* content, vqe_protocol_param_st* param, const char* typeName);

    int m_memoryCache = 0;
};

}  // namespace VQE
