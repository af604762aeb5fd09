#pragma once
// Readers of a "Mix" package: the mix record names a layout ("mix_type") and
// owns that layout's record, which the layout parser of the same name fills
// from the same "content" object.  Layout parsers are made for each parse,
// so engine instances parsing on their own threads share no parser state.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

// What every layout reads: background, sampler map, shaders, viewport area.
struct vqe_filter_mix_base_st : vqe_base_filter_st {
    std::string backgroundType;  // "background" "type": a feature type drawn first
    std::string backgroundPath;  // "background" "path", relative to the package
    // For cell k, the input slot it shows; -1 (or no entry) shows the default input.
    std::vector<int> samplerMap;
    std::string vertexShaderKey;
    std::string vertexShaderPath;
    std::string fragmentShaderKey;
    std::string fragmentShaderPath;
    vqe_viewport_scale_st viewportArea;
};

struct vqe_mix_colrow_st : vqe_filter_mix_base_st {
    static constexpr const char* FILTER_NAME = "Mix_ColRow";
    vqe_mix_colrow_st() { filterType = FILTER_NAME; }
    int columns = 0;
    int rows = 0;
    float columnGap = 0.f;  // normalised device units: the frame is 2 wide
    float rowGap = 0.f;
};

struct vqe_mix_uv_st : vqe_filter_mix_base_st {
    static constexpr const char* FILTER_NAME = "Mix_UV";
    vqe_mix_uv_st() { filterType = FILTER_NAME; }
    std::string uvImagePath;
    int uvCount = 1;
    int uvColumnNum = 1;
    int uvRowNum = 1;
};

struct vqe_filter_mix_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "Mix";
    vqe_filter_mix_st() { filterType = FILTER_NAME; }
    std::string mixType;  // "mix_type": the layout name
    std::unique_ptr<vqe_filter_mix_base_st> layout;
};

// A member-by-member copy of a grid record (the request parameters and the
// merge information, which a grid does not use, are left out).
std::unique_ptr<vqe_mix_colrow_st> copyGridRecord(const vqe_mix_colrow_st& from);

// Base of the layout parsers; parse drives the per-layout steps.
class MixParserInterface : public BaseParser {
public:
    virtual vqe_filter_mix_base_st* createMixProtocol() = 0;
    virtual bool parseMixParam(cJSON* param, vqe_filter_mix_base_st* record) = 0;
    virtual bool parseMixShaders(cJSON* shaders, vqe_filter_mix_base_st* record);
    virtual bool parseBackGround(cJSON* content, vqe_filter_mix_base_st* record);

    // A new layout record from the "content" object, or null.
    std::unique_ptr<vqe_filter_mix_base_st> parse(cJSON* content);
};

class MixParserColRow : public MixParserInterface {
public:
    static void registerMixParser();
    vqe_filter_mix_base_st* createMixProtocol() override { return new vqe_mix_colrow_st(); }
    bool parseMixParam(cJSON* param, vqe_filter_mix_base_st* record) override;
};

class MixParserUV : public MixParserInterface {
public:
    static void registerMixParser();
    vqe_filter_mix_base_st* createMixProtocol() override { return new vqe_mix_uv_st(); }
    bool parseMixParam(cJSON* param, vqe_filter_mix_base_st* record) override;
};

// Layout-parser creators by layout name.  Only creators are kept: a shared
// parser instance would be used by several engine threads at once.
class MixParserFactory {
public:
    using Creator = std::function<MixParserInterface*()>;
    static void registerMixParser(const std::string& name, Creator creator);
    // A new parser for the name, or null for an unregistered name.
    static std::unique_ptr<MixParserInterface> getMixParser(const std::string& name);
};

class MixParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Mix";
    static void registerParser();
    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_mix_st(); }
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
