#include "algorithm_graph/Base/ZaskGraphInfoParserBase.h"

#include <cjson/cJSON.h>

#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskJsonUtil.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

enum class Group { Int, Float, String, Path };

struct GroupSpec {
    const char* name;
    Group kind;
};

const GroupSpec kGroups[] = {
    {"intParam", Group::Int},      {"floatParam", Group::Float}, {"stringParam", Group::String},
    {"numberParam", Group::Float}, {"pathParam", Group::Path},
};

// False ends the reading of all groups (a member of the wrong JSON type).
bool readMember(const cJSON* item, Group kind, const std::string& resourceDir,
                const std::unordered_set<std::string>& keys, ZaskNodeInfo& node) {
    if (kind == Group::Int || kind == Group::Float) {
        LE_ASSERT_RETURN(cJSON_IsNumber(item), false);
    } else {
        LE_ASSERT_RETURN(cJSON_IsString(item), false);
    }
    if (!item->string || !keys.count(item->string)) return true;
    const std::string key = item->string;
    switch (kind) {
        case Group::Int:
            node.intParams[key] = item->valueint;
            break;
        case Group::Float:
            node.floatParams[key] = static_cast<float>(item->valuedouble);
            break;
        case Group::String:
            node.stringParams[key] = item->valuestring;
            break;
        case Group::Path: {
            // Package content must not name files outside the package.
            std::string path;
            if (VQEBasic::PackagePath::resolve(resourceDir, item->valuestring, path)) node.stringParams[key] = path;
            break;
        }
    }
    return true;
}

}  // namespace

void ZaskGraphInfoParserBase::parseConfig(AlgorithmType type, const cJSON* config, ZaskNodeInfo& node) const {
    auto meta = ZaskAlgorithmDescMap.find(type);
    if (meta == ZaskAlgorithmDescMap.end() || !cJSON_IsObject(config)) return;
    const cJSON* keyMaps = ZaskJsonUtil::getJsonObject(config, "keyMaps");
    if (!keyMaps) return;
    for (const GroupSpec& group : kGroups) {
        const cJSON* members = ZaskJsonUtil::getJsonObject(keyMaps, group.name);
        if (!members) continue;
        for (const cJSON* item = members->child; item; item = item->next) {
            if (!readMember(item, group.kind, resourceDir, meta->second.keys, node)) return;
        }
    }
}

}  // namespace Zask
