#include "algorithm_graph/Base/ZaskGraphInfoParserV2.h"

#include <algorithm>
#include <memory>

#include <cjson/cJSON.h>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/ZaskJsonUtil.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

struct BlitSize {
    int32_t width = 0;
    int32_t height = 0;
    int64_t area() const { return static_cast<int64_t>(width) * height; }
};

// Reads "width" and "height" of a size object; a missing or negative member
// counts 0.  False for a side above the limit.
bool readBlitSize(const cJSON* size, BlitSize& out) {
    BlitSize read;
    ZaskJsonUtil::getIntObject(size, "width", read.width);
    ZaskJsonUtil::getIntObject(size, "height", read.height);
    read.width = std::max(read.width, 0);
    read.height = std::max(read.height, 0);
    const int32_t blitWidth = read.width;
    const int32_t blitHeight = read.height;
    const int32_t kMaxBlitSide = ZaskGraphInfoParserV2::kMaxBlitSide;
    LE_ASSERT_RETURN(blitWidth <= kMaxBlitSide && blitHeight <= kMaxBlitSide, false);
    out = read;
    return true;
}

}  // namespace

ZaskGraphInfoParserV2::ZaskGraphInfoParserV2() {
    mode = 2;
    version = "1.0";
}

std::string ZaskGraphInfoParserV2::save(const ZaskGraphInfo&) { return std::string(); }

void ZaskGraphInfoParserV2::parse(const cJSON* document, ZaskGraphInfo& info) {
    if (const cJSON* size = ZaskJsonUtil::getJsonObject(document, "size")) {
        BlitSize read;
        if (readBlitSize(size, read)) {
            info.width = read.width;
            info.height = read.height;
        }
    }
    if (const cJSON* nodes = ZaskJsonUtil::getJsonArray(document, "nodes")) parseNodes(nodes, info);
    if (const cJSON* links = ZaskJsonUtil::getJsonArray(document, "links")) parseLinks(links, info);
}

void ZaskGraphInfoParserV2::parseNodes(const cJSON* nodes, ZaskGraphInfo& info) {
    ZaskJsonUtil::bypassJsonArray(nodes, [&](const cJSON* nodeJson, int) {
        ZaskNodeInfo algorithmConfig;
        const char* NAME = "name";
        const char* TYPE = "type";
        LE_ASSERT_RETURN(ZaskJsonUtil::getStringObject(nodeJson, NAME, algorithmConfig.name));
        std::string type;
        LE_ASSERT_RETURN(ZaskJsonUtil::getStringObject(nodeJson, TYPE, type));
        auto ret = ZaskAlgorithmTypeMap.find(type);
        LE_ASSERT_RETURN(ret != ZaskAlgorithmTypeMap.end());
        algorithmConfig.type = ret->second;
        ZaskJsonUtil::getBoolObject(nodeJson, "enable", algorithmConfig.enable);

        const cJSON* config = ZaskJsonUtil::getJsonObject(nodeJson, "config");
        parseConfig(algorithmConfig.type, config, algorithmConfig);

        int32_t channel = 0;
        auto channelParam = algorithmConfig.intParams.find("input_channel");
        if (channelParam != algorithmConfig.intParams.end() && channelParam->second >= 0 &&
            channelParam->second <= 3) {
            channel = static_cast<int32_t>(channelParam->second);
        }

        if (algorithmConfig.type == RAW_IMAGE_PRODUCER || algorithmConfig.type == EXT_TEXTURE_PRODUCER) {
            algorithmConfig.enabledOutputs = {0};
            auto input = std::make_shared<AlgorithmInputInfo>();
            input->inputType = 0;
            input->inputSource = channel;
            algorithmConfig.structParam = input;
        } else if (algorithmConfig.type == TEXTURE_BLIT) {
            algorithmConfig.enabledOutputs = {0};
            auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
            params->syncRead = true;
            params->flipMode = 0;
            params->rotation = 0;
            params->readOption = 1;
            params->sizeMode = 0;
            BlitSize size{info.width, info.height};
            if (const cJSON* sizeJson = ZaskJsonUtil::getJsonObject(config, "size")) {
                // A blit that asks for an oversized read is dropped.
                if (!readBlitSize(sizeJson, size)) return;
                if (size.area() > BlitSize{info.width, info.height}.area()) {
                    info.width = size.width;
                    info.height = size.height;
                }
            }
            params->dstWidth = static_cast<uint32_t>(size.width);
            params->dstHeight = static_cast<uint32_t>(size.height);
            algorithmConfig.structParam = params;
        }
        info.nodes.push_back(std::move(algorithmConfig));
    });
}

void ZaskGraphInfoParserV2::parseLinks(const cJSON* links, ZaskGraphInfo& info) {
    ZaskJsonUtil::bypassJsonArray(links, [&](const cJSON* linkJson, int) {
        Link linkInfo;
        const char* FROM_NODE = "fromNode";
        const char* TO_NODE = "toNode";
        LE_ASSERT_RETURN(ZaskJsonUtil::getStringObject(linkJson, FROM_NODE, linkInfo.fromNode));
        ZaskJsonUtil::getIntObject(linkJson, "fromIndex", linkInfo.fromIndex);
        LE_ASSERT_RETURN(ZaskJsonUtil::getStringObject(linkJson, TO_NODE, linkInfo.toNode));
        ZaskJsonUtil::getIntObject(linkJson, "toIndex", linkInfo.toIndex);
        info.links.push_back(std::move(linkInfo));
    });
}

}  // namespace Zask
