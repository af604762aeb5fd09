#pragma once
// JSON reading over yaml-cpp (JSON is read as the YAML subset): whole
// documents into a flat table of Variants, members through typed getters with
// case-insensitive keys, and animated values described in JSON.  Package data
// is outside input: getters answer false instead of throwing, and texts
// nested deeper than the readers accept are refused before parsing.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace YAML {
class Node;
}

namespace LustrinEngine {

class Value;
class ValueFixed;
class ValueRandom;
class ValueCurved;

using JSONTable = std::unordered_map<std::string, Variant>;

// Map, Vector, String (quoted scalars), Bool, nil ("null") or Double (every number).
Variant NodeToVariant(const YAML::Node& node);

class JSONUtil {
public:
    // Deepest nesting of arrays and objects the readers accept.
    static constexpr size_t kMaxNesting = 100;

    // Null node for a missing, empty, too deeply nested or unparsable file.
    static YAML::Node LoadFile(const std::string& path);
    static JSONTable readJSON(const std::string& path);
    static JSONTable readJSONFromString(const std::string& text);
    static bool toMap(const YAML::Node& node, JSONTable& table);

    static YAML::Node getJsonObject(const YAML::Node& node, const char* key);
    static YAML::Node getJsonArray(const YAML::Node& node, const char* key);
    static bool getStringObject(const YAML::Node& node, const char* key, std::string& out);
    static bool getIntObject(const YAML::Node& node, const char* key, int& out);
    static bool getFloatObject(const YAML::Node& node, const char* key, float& out);
    static bool getDoubleObject(const YAML::Node& node, const char* key, double& out);
    static bool getBoolObject(const YAML::Node& node, const char* key, bool& out);
    static bool getVec2Object(const YAML::Node& node, const char* key, Vector2f& out);
    static bool getVec3Object(const YAML::Node& node, const char* key, Vector3f& out);
    static bool getVec4Object(const YAML::Node& node, const char* key, Vector4f& out);
    static bool toVec2(const YAML::Node& node, Vector2f& out);
    static bool toVec3(const YAML::Node& node, Vector3f& out);
    static bool toVec4(const YAML::Node& node, Vector4f& out);
    static bool getIntArray(const YAML::Node& node, const char* key, std::vector<int>& list);
    static bool getFloatArray(const YAML::Node& node, const char* key, std::vector<float>& list);
    static bool getStringArray(const YAML::Node& node, const char* key, std::vector<std::string>& list);
    static bool toIntArray(const YAML::Node& node, std::vector<int>& list);
    static bool toFloatArray(const YAML::Node& node, std::vector<float>& list);
    static bool toInt(const YAML::Node& node, int& out);
    static bool toString(const YAML::Node& node, std::string& out);
    static bool getVec2Array(const YAML::Node& node, const char* key, std::vector<Vector2f>& list);
    static void bypassJsonArray(const YAML::Node& node, const std::function<void(const YAML::Node&, int)>& f);
    // True when every element was visited.
    static bool bypassJsonArrayWithResCheck(const YAML::Node& node,
                                            const std::function<bool(const YAML::Node&, int)>& f);

    // "type" "FIXED", "RANDOM" or "CURVED"; null otherwise.
    static SharePtr<Value> toValue(const YAML::Node& node);
    static SharePtr<Value> getValueObject(const YAML::Node& node, const char* key);
    static SharePtr<ValueFixed> toFixedValue(const YAML::Node& node);
    static SharePtr<ValueRandom> toRandomValue(const YAML::Node& node);
    static SharePtr<ValueCurved> toCurvedValue(const YAML::Node& node);
};

}  // namespace LustrinEngine
