#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DV2Parser.h"

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void Sticker2DV2Parser::registerParser() {
    VQE_LOGI("Parser: register 2D sticker V2 parser for %s", TYPE_NAME);
    ParserFactory::registerParser(TYPE_NAME, []() -> BaseParser* { return new Sticker2DV2Parser(); });
}

bool Sticker2DV2Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    if (!parseStickerContent(content, param, TYPE_NAME)) return false;
    auto* record = static_cast<vqe_filter_2dsticker_st*>(param);
    VQE_LOGD("Parser: parse 2D sticker filter %s success", record->tag.c_str());
    VQE_LOGD("%s", record->sticker.toString().c_str());
    return true;
}

}  // namespace VQE
