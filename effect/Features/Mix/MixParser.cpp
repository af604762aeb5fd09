#include "effect/Features/Mix/MixParser.h"

#include <cjson/cJSON.h>

#include "effect/Features/Mix/MixRegistry.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

std::unique_ptr<vqe_mix_colrow_st> copyGridRecord(const vqe_mix_colrow_st& from) {
    auto to = std::make_unique<vqe_mix_colrow_st>();
    to->visible = from.visible;
    to->recordKind = from.recordKind;
    to->tag = from.tag;
    to->filterType = from.filterType;
    to->protocolName = from.protocolName;
    to->usefbo = from.usefbo;
    to->needblend = from.needblend;
    to->isbegin = from.isbegin;
    to->isend = from.isend;
    to->enable = from.enable;
    to->protocolIndex = from.protocolIndex;
    to->istexturereuse = from.istexturereuse;
    to->targets = from.targets;
    to->viewportScale = from.viewportScale;
    to->requirement = from.requirement;
    to->protocolExtras = from.protocolExtras;
    to->cacheTargetKey = from.cacheTargetKey;
    to->firstName = from.firstName;
    to->resourceDir = from.resourceDir;
    to->backgroundType = from.backgroundType;
    to->backgroundPath = from.backgroundPath;
    to->samplerMap = from.samplerMap;
    to->vertexShaderKey = from.vertexShaderKey;
    to->vertexShaderPath = from.vertexShaderPath;
    to->fragmentShaderKey = from.fragmentShaderKey;
    to->fragmentShaderPath = from.fragmentShaderPath;
    to->viewportArea = from.viewportArea;
    to->columns = from.columns;
    to->rows = from.rows;
    to->columnGap = from.columnGap;
    to->rowGap = from.rowGap;
    return to;
}

// ---- layout parsers ----------------------------------------------------------

bool MixParserInterface::parseBackGround(cJSON* content, vqe_filter_mix_base_st* record) {
    const cJSON* background = JsonUtil::getJsonObject(content, "background");
    const bool hasType = background && JsonUtil::getStringObject(background, "type", record->backgroundType);
    const bool hasPath = background && JsonUtil::getStringObject(background, "path", record->backgroundPath);
    if (hasType && hasPath) return true;
    VQE_LOGE("Parser: Error: parse mix background fail!!!!!");
    return false;
}

bool MixParserInterface::parseMixShaders(cJSON* shaders, vqe_filter_mix_base_st* record) {
    record->vertexShaderKey = "vertex_shader";
    record->fragmentShaderKey = "fragment_shader";
    const cJSON* vertex = JsonUtil::getJsonObject(shaders, "vertex_shader");
    const cJSON* fragment = JsonUtil::getJsonObject(shaders, "fragment_shader");
    const bool hasVertex = vertex && JsonUtil::getStringObject(vertex, "source", record->vertexShaderPath);
    const bool hasFragment = fragment && JsonUtil::getStringObject(fragment, "source", record->fragmentShaderPath);
    if (hasVertex && hasFragment) return true;
    VQE_LOGE("Parser: Error: parse vqe_mix_colrow_st filter fail!!!!!");
    return false;
}

std::unique_ptr<vqe_filter_mix_base_st> MixParserInterface::parse(cJSON* content) {
    if (!content) return nullptr;
    std::unique_ptr<vqe_filter_mix_base_st> record(createMixProtocol());
    if (!record) return nullptr;
    parseBackGround(content, record.get());  // optional: the record is used either way
    cJSON* shaders = JsonUtil::getJsonObject(content, "mix_shaders");
    if (!shaders) {
        VQE_LOGE("MixParser: type: %s, has no jsonShaders", record->filterType.c_str());
        return nullptr;
    }
    parseMixShaders(shaders, record.get());
    cJSON* param = JsonUtil::getJsonObject(content, "mix_param");
    if (!param) {
        VQE_LOGE("MixParser: type: %s, has no jsonParam", record->filterType.c_str());
        return nullptr;
    }
    if (!JsonUtil::getIntArray(content, "sampler_map_index", record->samplerMap)) return nullptr;
    if (!parseMixParam(param, record.get())) return nullptr;
    parseViewScale(JsonUtil::getJsonObject(content, "viewport_area"), record->viewportArea);
    return record;
}

void MixParserColRow::registerMixParser() {
    MixParserFactory::registerMixParser(vqe_mix_colrow_st::FILTER_NAME, [] { return new MixParserColRow(); });
}

bool MixParserColRow::parseMixParam(cJSON* param, vqe_filter_mix_base_st* record) {
    auto* grid = dynamic_cast<vqe_mix_colrow_st*>(record);
    // Cell sizes divide by the counts: a grid without cells is refused.
    if (!grid || !JsonUtil::getIntObject(param, "col_num", grid->columns) ||
        !JsonUtil::getIntObject(param, "row_num", grid->rows) || grid->columns <= 0 || grid->rows <= 0) {
        VQE_LOGE("Parser: Error: parse vqe_mix_colrow_st filter fail!!!!!");
        return false;
    }
    parseViewScale(JsonUtil::getJsonObject(param, "viewport_area"), grid->viewportArea);
    JsonUtil::getFloatObject(param, "col_gap", grid->columnGap);
    JsonUtil::getFloatObject(param, "row_gap", grid->rowGap);
    return true;
}

void MixParserUV::registerMixParser() {
    MixParserFactory::registerMixParser(vqe_mix_uv_st::FILTER_NAME, [] { return new MixParserUV(); });
}

bool MixParserUV::parseMixParam(cJSON* param, vqe_filter_mix_base_st* record) {
    auto* uv = dynamic_cast<vqe_mix_uv_st*>(record);
    bool ok = uv != nullptr;
    if (ok && !JsonUtil::getStringObject(param, "uvImagePath", uv->uvImagePath)) {
        VQE_LOGI("MixParserUV: Error !!! parse uv image path fail !!!");
        ok = false;
    } else if (ok && !JsonUtil::getIntObject(param, "uvColumnNum", uv->uvColumnNum)) {
        VQE_LOGI("MixParserUV: Error !!! parse uv column num fail !!!");
        ok = false;
    } else if (ok && !JsonUtil::getIntObject(param, "uvRowNum", uv->uvRowNum)) {
        VQE_LOGI("MixParserUV: Error !!! parse uv row num fail !!!");
        ok = false;
    } else if (ok && !JsonUtil::getIntObject(param, "uvCount", uv->uvCount)) {
        VQE_LOGI("MixParserUV: Error !!! parse uv count fail !!!");
        ok = false;
    }
    if (!ok) VQE_LOGE("Parser: Error: parse mix UV filter fail!!!!!");
    return ok;
}

// ---- factory -------------------------------------------------------------------

namespace {
MixRegistry<MixParserInterface>& layoutParsers() {
    static MixRegistry<MixParserInterface> registry;
    return registry;
}
}  // namespace

void MixParserFactory::registerMixParser(const std::string& name, Creator creator) {
    layoutParsers().add(name, std::move(creator));
}

std::unique_ptr<MixParserInterface> MixParserFactory::getMixParser(const std::string& name) {
    return std::unique_ptr<MixParserInterface>(layoutParsers().create(name));
}

// ---- "Mix" -----------------------------------------------------------------------

void MixParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new MixParser(); });
    MixParserColRow::registerMixParser();
    MixParserUV::registerMixParser();
}

bool MixParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* mix = dynamic_cast<vqe_filter_mix_st*>(param);
    std::unique_ptr<MixParserInterface> layoutParser;
    if (mix && content && JsonUtil::getStringObject(content, "mix_type", mix->mixType))
        layoutParser = MixParserFactory::getMixParser(mix->mixType);
    if (!layoutParser) {
        VQE_LOGE("Parser: Error: parse MixParser fail!!!!!");
        return false;
    }
    layoutParser->setResourceDir(getResourceDir());
    std::unique_ptr<vqe_filter_mix_base_st> layout = layoutParser->parse(content);
    // Without a layout record there is nothing to draw: the package is refused.
    if (!layout) {
        VQE_LOGE("Parser: Error: parse MixParser fail!!!!!");
        return false;
    }
    layout->viewportScale = mix->viewportScale;
    // The layout record is the one the chain's node reads.
    layout->tag = mix->tag;
    layout->needblend = mix->needblend;
    layout->enable = mix->enable;
    layout->visible = mix->visible;
    layout->resourceDir = getResourceDir();
    mix->resourceDir = getResourceDir();
    mix->layout = std::move(layout);
    return true;
}

}  // namespace VQE
