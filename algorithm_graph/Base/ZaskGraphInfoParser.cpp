#include "algorithm_graph/Base/ZaskGraphInfoParser.h"

#include <vector>

#include <cjson/cJSON.h>

#include "algorithm_graph/Base/ZaskGraphInfoParserV2.h"
#include "algorithm_graph/Base/ZaskJsonUtil.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

class ZaskGraphInfoParser::ZaskGraphInfoParserInner {
public:
    ZaskGraphInfoParserBase* find(int32_t mode, const std::string& version) {
        for (const auto& parser : m_parsers) {
            if (parser->mode == mode && parser->version == version) return parser.get();
        }
        if (mode == 2 && version == "1.0") {
            m_parsers.push_back(std::make_shared<ZaskGraphInfoParserV2>());
            return m_parsers.back().get();
        }
        return nullptr;
    }

private:
    std::vector<std::shared_ptr<ZaskGraphInfoParserBase>> m_parsers;
};

ZaskGraphInfoParser::ZaskGraphInfoParser() : m_inner(new ZaskGraphInfoParserInner) {}

ZaskGraphInfoParser::~ZaskGraphInfoParser() = default;

bool ZaskGraphInfoParser::load(const std::string& text, ZaskGraphInfo& info, const std::string& resourceDir) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> document(cJSON_ParseWithLength(text.data(), text.size()),
                                                      cJSON_Delete);
    const cJSON* object = document.get();
    LE_ASSERT_RETURN(object, false);
    std::string version;
    int32_t mode = 0;
    if (!ZaskJsonUtil::getStringObject(object, "version", version)) return false;
    if (!ZaskJsonUtil::getIntObject(object, "mode", mode)) return false;
    LE_ASSERT_RETURN(mode == 2, false);
    ZaskJsonUtil::getStringObject(object, "name", info.name);

    ZaskGraphInfoParserBase* parser = m_inner->find(mode, version);
    if (!parser) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "zask cannot find corresponding parser");
        return false;
    }
    parser->resourceDir = resourceDir;
    parser->parse(object, info);
    return true;
}

}  // namespace Zask
