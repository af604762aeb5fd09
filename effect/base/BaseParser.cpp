#include "effect/base/BaseParser.h"

#include <cjson/cJSON.h>

#include "effect/base/RequirementKeys.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

vqe_protocol_param_st::vqe_protocol_param_st() = default;
vqe_protocol_param_st::~vqe_protocol_param_st() = default;

bool BaseParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    cJSON* mergeInfo = JsonUtil::getJsonObject(content, "mergeInfo");
    if (!param->mergeInfo) param->mergeInfo.reset(createMergeInfo());
    if (!parseCommonMergeInfo(mergeInfo, param->mergeInfo.get())) return false;
    return parseMergeInfo(mergeInfo, param->mergeInfo.get());
}

bool BaseParser::parseMergeInfo(cJSON*, vqe_protocol_merge_info*) { return true; }

vqe_protocol_param_st* BaseParser::createProtocol() { return new vqe_base_filter_st(); }

vqe_protocol_merge_info* BaseParser::createMergeInfo() { return new vqe_protocol_merge_info(); }

std::unique_ptr<vqe_protocol_param_st> BaseParser::parse(const std::string& path) {
    // The package's own file: a link leaving the package is refused.
    std::string text;
    if (!VQEBasic::readPackageText(m_resourceDir, path, text)) {
        VQE_LOGI("Parser: config file %s read error!!!!", path.c_str());
        return nullptr;
    }
    if (text.empty()) {
        VQE_LOGI("Parser: config file %s is invalid!!!!", path.c_str());
        return nullptr;
    }
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) {
        VQE_LOGD("Parser: cJson %s parse fail.....", path.c_str());
        return nullptr;
    }
    std::unique_ptr<vqe_protocol_param_st> record = parse(root);
    cJSON_Delete(root);
    return record;
}

std::unique_ptr<vqe_protocol_param_st> BaseParser::parse(cJSON* root) {
    if (!root) return nullptr;
    std::unique_ptr<vqe_protocol_param_st> record(createProtocol());
    if (!record) return nullptr;
    record->mergeInfo.reset(createMergeInfo());
    if (!parseBase(root, record.get())) return nullptr;
    cJSON* content = JsonUtil::getJsonObject(root, "content");
    if (!content || !parseContent(content, record.get())) return nullptr;
    return record;
}

bool BaseParser::parseBase(cJSON* root, vqe_protocol_param_st* param) {
    if (!root || !param) return false;
    if (!JsonUtil::getStringObject(root, "tag", param->tag)) return false;
    JsonUtil::getBoolObject(root, "usefbo", param->usefbo);
    JsonUtil::getBoolObject(root, "needblend", param->needblend);
    JsonUtil::getBoolObject(root, "isbegin", param->isbegin);
    JsonUtil::getBoolObject(root, "isend", param->isend);
    JsonUtil::getBoolObject(root, "enable", param->enable);
    JsonUtil::getBoolObject(root, "visible", param->visible);
    JsonUtil::getStringObject(root, "cacheTargetKey", param->cacheTargetKey);
    JsonUtil::getBoolObject(root, "istexturereuse", param->istexturereuse);
    cJSON* requirement = JsonUtil::getJsonObject(root, "requirement");
    if (requirement) parseRequirement(requirement, param->requirement);
    if (cJSON* requireparam = JsonUtil::getJsonObject(root, "requireparam")) {
        auto bundle = std::make_unique<VRC::CBundle>();
        bundle->InitWithJsonObject(requireparam);
        param->requireparam = std::move(bundle);
    }
    parseViewScale(JsonUtil::getJsonObject(root, "viewport_scale"), param->viewportScale);
    if (cJSON* targets = JsonUtil::getJsonArray(root, "targets")) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, targets) { parseTarget(item, param->targets); }
    }
    return true;
}

void BaseParser::parseRequirement(const cJSON* requirement, VqeRequirement& out) {
    parseRequirementObject(requirement, out);
}

void BaseParser::parseViewScale(const cJSON* viewportScale, vqe_viewport_scale_st& out) {
    if (!viewportScale) {
        VQE_LOGD("BaseParser::parseViewScale parse: view_scale is null");
        return;
    }
    JsonUtil::getFloatObject(viewportScale, "x", out.x);
    JsonUtil::getFloatObject(viewportScale, "y", out.y);
    JsonUtil::getFloatObject(viewportScale, "width", out.width);
    JsonUtil::getFloatObject(viewportScale, "height", out.height);
}

bool BaseParser::parseTarget(const cJSON* item, std::vector<vqe_filter_target_st>& targets) {
    vqe_filter_target_st target;
    if (!JsonUtil::getStringObject(item, "tag", target.tag)) return false;
    if (!JsonUtil::getIntObject(item, "index", target.index)) return false;
    targets.push_back(std::move(target));
    return true;
}

bool BaseParser::parseCommonMergeInfo(const cJSON* mergeInfo, vqe_protocol_merge_info* info) {
    if (!info) return false;
    info->isNeedMerge = mergeInfo != nullptr;
    if (!mergeInfo) return true;
    bool isMain = false;
    info->isMainResourcePackage = JsonUtil::getBoolObject(mergeInfo, "isMainResourcePackage", isMain) && isMain;
    if (!JsonUtil::getStringObject(mergeInfo, "identity", info->identity)) return false;
    if (!JsonUtil::getStringArray(mergeInfo, "subscribedKeys", info->subscribedKeys) &&
        info->isMainResourcePackage) {
        return false;
    }
    return true;
}

namespace {

bool readProcessor(const cJSON* item, vqe_processor_info_st& info, const std::string& prefix) {
    JsonUtil::getStringObject(item, "processorName", info.processorName);
    JsonUtil::getStringObject(item, "textureType", info.textureType);
    JsonUtil::getFloatObject(item, "fps", info.fps);
    JsonUtil::getFloatObject(item, "duration", info.duration);
    JsonUtil::getIntObject(item, "stretchMode", info.stretchMode);
    int count = 0;
    JsonUtil::getIntObject(item, "textureCount", count);
    if (count < 0) count = 0;
    JsonUtil::getStringArray(item, "textures", info.textures);
    const bool skybox = info.textureType == "skybox";
    if (skybox && !info.textures.empty()) return false;
    int premult = 1;
    JsonUtil::getIntObject(item, "ispremult", premult);
    info.ispremult = premult != 0;
    JsonUtil::getIntObject(item, "preloadCount", info.preloadCount);
    if (skybox) {
        const cJSON* faces = JsonUtil::getJsonObject(item, "skybox");
        for (int i = 0; i < 6; ++i) {
            std::string key = "skybox" + std::to_string(i);
            JsonUtil::getStringArray(faces, key.c_str(), info.skybox[i]);
            BaseParser::replacePathsWithCount(static_cast<unsigned>(count), info.skybox[i], prefix);
        }
    } else {
        BaseParser::replacePathsWithCount(static_cast<unsigned>(count), info.textures, prefix);
    }
    return true;
}

}  // namespace

bool BaseParser::parseProcessors(const cJSON* processors, std::map<std::string, vqe_processor_info_st>& out,
                                 const std::string& prefix) {
    if (!processors) return true;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, processors) {
        vqe_processor_info_st info;
        if (!readProcessor(item, info, prefix)) break;
        out.emplace(info.processorName, std::move(info));
    }
    return true;
}

void BaseParser::replacePathsWithCount(unsigned count, std::vector<std::string>& paths, const std::string& prefix) {
    if (count != 0 && !paths.empty() && paths.front().find("%d") != std::string::npos) {
        if (count > kMaxExpandedPaths) {
            VQE_LOGE("BaseParser: %u numbered paths of \"%s\" refused (at most %u)", count, paths.front().c_str(),
                     kMaxExpandedPaths);
            paths.clear();
            return;
        }
        const std::string pattern = paths.front();
        const size_t at = pattern.find("%d");
        std::vector<std::string> expanded;
        expanded.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            std::string p = pattern;
            p.replace(at, 2, std::to_string(i));
            expanded.push_back(std::move(p));
        }
        paths.swap(expanded);
    }
    std::vector<std::string> joined;
    joined.reserve(paths.size());
    for (const std::string& p : paths) {
        std::string full;
        if (VQEBasic::PackagePath::resolve(prefix, p, full)) joined.push_back(std::move(full));
    }
    paths.swap(joined);
}

}  // namespace VQE
