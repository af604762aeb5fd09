#include "scene_engine/Runtime/Engine/Foundation/JSONUtil.h"

#include <yaml-cpp/yaml.h>

#include <cstdlib>

#include "foundation/Files/FileUtils.h"
#include "foundation/Text/JsonNesting.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/StringUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Value.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

namespace {

// yaml-cpp throws when asked the kind of a node looked up under a missing
// key; such a node is simply not a map or sequence here.
bool isMap(const YAML::Node& node) { return node.IsDefined() && node.IsMap(); }
bool isSequence(const YAML::Node& node) { return node.IsDefined() && node.IsSequence(); }

// Parses the text unless it nests deeper than the readers accept; a null
// node for refused, empty or unparsable text.
YAML::Node parseText(const char* text, size_t length) {
    if (!text || length == 0) return YAML::Node();
    if (VQEBasic::jsonNestingDepth(text, length, JSONUtil::kMaxNesting) > JSONUtil::kMaxNesting) {
        LE_LOGE("JSONUtil: text nested deeper than %zu levels refused", JSONUtil::kMaxNesting);
        return YAML::Node();
    }
    try {
        return YAML::Load(std::string(text, length));
    } catch (const std::exception&) {
        return YAML::Node();
    }
}

// Fills the table from a map node in document order; stops at the first
// failure and keeps what it gathered.
void fillTable(const YAML::Node& doc, JSONTable& table) {
    try {
        for (auto it = doc.begin(); it != doc.end(); ++it) table[it->first.Scalar()] = NodeToVariant(it->second);
    } catch (const std::exception&) {
    }
}

template <class T>
bool convertScalar(const YAML::Node& node, T& out) {
    if (!node.IsDefined() || !node.IsScalar()) return false;
    try {
        T value;
        if (!YAML::convert<T>::decode(node, value)) return false;
        out = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The member scalar, when the node is a map and the key matches one.
bool memberScalar(const YAML::Node& node, const char* key, std::string& text) {
    if (!key || !isMap(node)) return false;
    YAML::Node member = JSONUtil::getJsonObject(node, key);
    if (!member.IsDefined() || !member.IsScalar()) return false;
    text = member.Scalar();
    return true;
}

template <class V, int N>
bool toVecN(const YAML::Node& node, V& out) {
    if (!node.IsDefined() || !node.IsSequence() || int(node.size()) != N) return false;
    V v = out;
    for (int i = 0; i < N; ++i) {
        if (!convertScalar(node[i], v[i])) return false;
    }
    out = v;
    return true;
}

// Appends the scalar elements of a sequence; answers whether it was one.  A
// scalar that does not convert leaves the list as it was and answers false.
template <class T>
bool appendScalars(const YAML::Node& seq, std::vector<T>& list) {
    if (!seq.IsDefined() || !seq.IsSequence()) return false;
    std::vector<T> gathered;
    for (size_t i = 0; i < seq.size(); ++i) {
        const YAML::Node element = seq[i];
        if (!element.IsScalar()) continue;
        T value;
        if (!convertScalar(element, value)) return false;
        gathered.push_back(value);
    }
    list.insert(list.end(), gathered.begin(), gathered.end());
    return true;
}

}  // namespace

Variant NodeToVariant(const YAML::Node& node) {
    if (!node.IsDefined() || node.IsNull()) return Variant();
    if (node.IsMap()) {
        Map map;
        for (auto it = node.begin(); it != node.end(); ++it) {
            map.set(Variant(it->first.Scalar()), NodeToVariant(it->second));
        }
        return Variant(map);
    }
    if (node.IsSequence()) {
        Vector vector;
        for (size_t i = 0; i < node.size(); ++i) vector.pushBack(NodeToVariant(node[i]));
        return Variant(vector);
    }
    const std::string& text = node.Scalar();
    if (node.Tag() == "!") return Variant(text);
    if (text == "true") return Variant(true);
    if (text == "false") return Variant(false);
    if (text == "null") return Variant();
    double number;
    if (convertScalar(node, number)) return Variant(number);
    return Variant(text);
}

YAML::Node JSONUtil::LoadFile(const std::string& path) {
    if (!FileUtils::IsFileExist(path)) return YAML::Node();
    std::unique_ptr<File> file = FileUtils::readFile(path);
    if (!file || !file->data || file->size <= 0) return YAML::Node();
    return parseText(reinterpret_cast<const char*>(file->data.get()), size_t(file->size));
}

JSONTable JSONUtil::readJSON(const std::string& path) {
    JSONTable table;
    if (!FileUtils::IsFileExist(path)) return table;
    fillTable(LoadFile(path), table);
    return table;
}

JSONTable JSONUtil::readJSONFromString(const std::string& text) {
    JSONTable table;
    fillTable(parseText(text.data(), text.size()), table);
    return table;
}

bool JSONUtil::toMap(const YAML::Node& node, JSONTable& table) {
    if (!isMap(node)) return false;
    fillTable(node, table);
    return true;
}

YAML::Node JSONUtil::getJsonObject(const YAML::Node& node, const char* key) {
    if (!key || !isMap(node)) return YAML::Node();
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (StringUtil::isEqual(it->first.Scalar(), key, false)) return it->second;
    }
    return YAML::Node();
}

YAML::Node JSONUtil::getJsonArray(const YAML::Node& node, const char* key) { return getJsonObject(node, key); }

bool JSONUtil::getStringObject(const YAML::Node& node, const char* key, std::string& out) {
    return memberScalar(node, key, out);
}

bool JSONUtil::getIntObject(const YAML::Node& node, const char* key, int& out) {
    std::string text;
    if (!memberScalar(node, key, text)) return false;
    out = std::atoi(text.c_str());
    return true;
}

bool JSONUtil::getFloatObject(const YAML::Node& node, const char* key, float& out) {
    std::string text;
    if (!memberScalar(node, key, text)) return false;
    out = float(std::atof(text.c_str()));
    return true;
}

bool JSONUtil::getDoubleObject(const YAML::Node& node, const char* key, double& out) {
    std::string text;
    if (!memberScalar(node, key, text)) return false;
    out = std::atof(text.c_str());
    return true;
}

bool JSONUtil::getBoolObject(const YAML::Node& node, const char* key, bool& out) {
    if (!key || !isMap(node)) return false;
    return convertScalar(getJsonObject(node, key), out);
}

bool JSONUtil::getVec2Object(const YAML::Node& node, const char* key, Vector2f& out) {
    if (!key || !isMap(node)) return false;
    return toVec2(getJsonObject(node, key), out);
}

bool JSONUtil::getVec3Object(const YAML::Node& node, const char* key, Vector3f& out) {
    if (!key || !node.IsDefined()) return false;
    return toVec3(getJsonObject(node, key), out);
}

bool JSONUtil::getVec4Object(const YAML::Node& node, const char* key, Vector4f& out) {
    if (!key || !node.IsDefined()) return false;
    return toVec4(getJsonObject(node, key), out);
}

namespace {
// Vector2f has no index operator: a two-float view for toVecN.
struct Vec2Ref {
    float v[2];
    float& operator[](int i) { return v[i]; }
};
}  // namespace

bool JSONUtil::toVec2(const YAML::Node& node, Vector2f& out) {
    Vec2Ref ref{{out.x, out.y}};
    if (!toVecN<Vec2Ref, 2>(node, ref)) return false;
    out = Vector2f(ref.v[0], ref.v[1]);
    return true;
}

bool JSONUtil::toVec3(const YAML::Node& node, Vector3f& out) { return toVecN<Vector3f, 3>(node, out); }
bool JSONUtil::toVec4(const YAML::Node& node, Vector4f& out) { return toVecN<Vector4f, 4>(node, out); }

bool JSONUtil::getIntArray(const YAML::Node& node, const char* key, std::vector<int>& list) {
    if (!key || !isMap(node)) return false;
    return appendScalars(getJsonArray(node, key), list);
}

bool JSONUtil::getFloatArray(const YAML::Node& node, const char* key, std::vector<float>& list) {
    if (!key || !isMap(node)) return false;
    return appendScalars(getJsonArray(node, key), list);
}

bool JSONUtil::getStringArray(const YAML::Node& node, const char* key, std::vector<std::string>& list) {
    if (!key || !isMap(node)) return false;
    return appendScalars(getJsonArray(node, key), list);
}

bool JSONUtil::toIntArray(const YAML::Node& node, std::vector<int>& list) { return appendScalars(node, list); }
bool JSONUtil::toFloatArray(const YAML::Node& node, std::vector<float>& list) { return appendScalars(node, list); }

bool JSONUtil::toInt(const YAML::Node& node, int& out) { return convertScalar(node, out); }

bool JSONUtil::toString(const YAML::Node& node, std::string& out) {
    if (!node.IsDefined() || !node.IsScalar()) return false;
    out = node.Scalar();
    return true;
}

bool JSONUtil::getVec2Array(const YAML::Node& node, const char* key, std::vector<Vector2f>& list) {
    if (!key || !node.IsDefined()) return false;
    const YAML::Node member = getJsonArray(node, key);
    std::vector<Vector2f> gathered;
    if (isSequence(member)) {
        for (size_t i = 0; i < member.size(); ++i) {
            const YAML::Node element = member[i];
            if (!element.IsDefined() || element.IsScalar() || element.IsNull()) continue;
            float x, y;
            if (!element.IsSequence() || !convertScalar(element[0], x) || !convertScalar(element[1], y)) return false;
            gathered.emplace_back(x, y);
        }
    }
    list.insert(list.end(), gathered.begin(), gathered.end());
    return true;
}

void JSONUtil::bypassJsonArray(const YAML::Node& node, const std::function<void(const YAML::Node&, int)>& f) {
    if (!isSequence(node)) return;
    for (size_t i = 0; i < node.size(); ++i) f(node[i], int(i));
}

bool JSONUtil::bypassJsonArrayWithResCheck(const YAML::Node& node,
                                           const std::function<bool(const YAML::Node&, int)>& f) {
    if (!isSequence(node)) return true;
    for (size_t i = 0; i < node.size(); ++i) {
        if (!f(node[i], int(i))) return false;
    }
    return true;
}

SharePtr<Value> JSONUtil::toValue(const YAML::Node& node) {
    if (!node.IsDefined()) return nullptr;
    std::string type;
    if (!memberScalar(node, "type", type)) return nullptr;
    if (type == "FIXED") return SharePtr<Value>(toFixedValue(node));
    if (type == "RANDOM") return SharePtr<Value>(toRandomValue(node));
    if (type == "CURVED") return SharePtr<Value>(toCurvedValue(node));
    return nullptr;
}

SharePtr<Value> JSONUtil::getValueObject(const YAML::Node& node, const char* key) {
    return toValue(getJsonObject(node, key));
}

SharePtr<ValueFixed> JSONUtil::toFixedValue(const YAML::Node& node) {
    float value;
    if (!getFloatObject(node, "value", value)) return nullptr;
    SharePtr<ValueFixed> v(lustrin_create_object<ValueFixed>());
    if (v) v->setValue(value);
    return v;
}

SharePtr<ValueRandom> JSONUtil::toRandomValue(const YAML::Node& node) {
    float maximum, minimum;
    if (!getFloatObject(node, "max", maximum) || !getFloatObject(node, "min", minimum)) return nullptr;
    SharePtr<ValueRandom> v(lustrin_create_object<ValueRandom>());
    if (v) {
        v->setMinimum(minimum);
        v->setMaximum(maximum);
    }
    return v;
}

SharePtr<ValueCurved> JSONUtil::toCurvedValue(const YAML::Node& node) {
    SharePtr<ValueCurved> v(lustrin_create_object<ValueCurved>());
    if (!v) return v;
    std::string type;
    const bool spline = getStringObject(node, "interpolationType", type) && type == "spline";
    v->setInterpolationType(spline ? LTGValueCurvedInterpolationType::SPLINE : LTGValueCurvedInterpolationType::LINEAR);
    v->processControlPoints();
    std::vector<Vector2f> points;
    getVec2Array(node, "controlPoints", points);
    for (const Vector2f& p : points) v->addControlPoint(p.x, p.y);
    return v;
}

}  // namespace LustrinEngine
