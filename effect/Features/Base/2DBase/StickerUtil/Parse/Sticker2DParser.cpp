#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParser.h"

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParseUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

void Sticker2DParser::registerParser() {
    ParserFactory::registerParser(TYPE_NAME, []() -> BaseParser* { return new Sticker2DParser(); });
}

vqe_protocol_param_st* Sticker2DParser::createProtocol() { return new vqe_filter_2dsticker_st(); }

bool Sticker2DParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    return parseStickerContent(content, param, TYPE_NAME);
}

bool Sticker2DParser::parseStickerContent(cJSON* content, vqe_protocol_param_st* param, const char* typeName) {
    auto* record = dynamic_cast<vqe_filter_2dsticker_st*>(param);
    if (!record || !content) return false;
    std::string path;
    if (!VRC::JsonUtil::getStringObject(content, "path", path)) {
        VQE_LOGD("Parser: 2D sticker content has no \"path\"");
        return false;
    }
    int memoryCache = 0;
    m_memoryCache = VRC::JsonUtil::getIntObject(content, "memoryCache", memoryCache)
                        ? memoryCache
                        : VRC::SequenceMemoryCacheManager::getInstance()->getMaxMemCache();
    // The configuration file is package content: it must stay in the folder.
    std::string configPath;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, configPath)) return false;
    if (!Sticker2DParseUtil::parseStickerConfigFile(configPath, getResourceDir(), record->sticker, m_memoryCache))
        return false;
    record->sticker.resourceDir = getResourceDir();
    record->filterType = typeName;
    return true;
}

}  // namespace VQE
