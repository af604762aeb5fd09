#pragma once
// Reader of a multi-view package: "featurearray" lists sub-features (type
// and sub-folder; the first entry of a folder wins) and "featurelinks" the
// chains of their protocol tags.  A package without "featurelinks" fails,
// though its feature entries are read.

#include <map>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_filter_multi_view_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "multi_view";
    vqe_filter_multi_view_st() { filterType = FILTER_NAME; }

    std::map<std::string, std::string> m_featureMap;  // sub-folder -> feature type
    std::vector<std::vector<std::string>> m_links;      // chains of protocol tags

    void clear() {
        m_featureMap.clear();
        m_links.clear();
    }
};

class MultiViewParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "multi_view";
    static void registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_multi_view_st(); }
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    static void parseFeatureParams(const cJSON* item, vqe_filter_multi_view_st& record);
    static void parseFeatureLinks(const cJSON* item, vqe_filter_multi_view_st& record);
};

}  // namespace VQE
