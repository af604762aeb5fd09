#include "render_core/util/json/JsonUtil.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {

namespace {

int numberToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

const cJSON* member(const cJSON* json, const char* name) {
    if (!json || !name) return nullptr;
    return cJSON_GetObjectItem(json, name);
}

// Appends the converted number elements of an array; false when not an array.
template <typename T, typename Convert>
bool appendNumbers(const cJSON* array, std::vector<T>& out, Convert convert) {
    if (!cJSON_IsArray(array)) return false;
    for (const cJSON* e = array->child; e; e = e->next) {
        if (cJSON_IsNumber(e)) out.push_back(convert(e->valuedouble));
    }
    return true;
}

}  // namespace

bool JsonUtil::getStringObject(const cJSON* json, const char* name, std::string& out) {
    return toString(member(json, name), out);
}

bool JsonUtil::getIntObject(const cJSON* json, const char* name, int& out) {
    return toInt(member(json, name), out);
}

bool JsonUtil::getFloatObject(const cJSON* json, const char* name, float& out) {
    const cJSON* item = member(json, name);
    if (!cJSON_IsNumber(item)) return false;
    out = static_cast<float>(item->valuedouble);
    return true;
}

bool JsonUtil::getDoubleObject(const cJSON* json, const char* name, double& out) {
    const cJSON* item = member(json, name);
    if (!cJSON_IsNumber(item)) return false;
    out = item->valuedouble;
    return true;
}

bool JsonUtil::getBoolObject(const cJSON* json, const char* name, bool& out) {
    const cJSON* item = member(json, name);
    if (!cJSON_IsBool(item)) return false;
    out = cJSON_IsTrue(item);
    return true;
}

cJSON* JsonUtil::getJsonObject(const cJSON* json, const char* name) {
    const cJSON* item = member(json, name);
    return cJSON_IsObject(item) ? const_cast<cJSON*>(item) : nullptr;
}

cJSON* JsonUtil::getJsonArray(const cJSON* json, const char* name) {
    const cJSON* item = member(json, name);
    return cJSON_IsArray(item) ? const_cast<cJSON*>(item) : nullptr;
}

bool JsonUtil::toInt(const cJSON* node, int& out) {
    if (!cJSON_IsNumber(node)) return false;
    out = numberToInt(node->valuedouble);
    return true;
}

bool JsonUtil::toString(const cJSON* node, std::string& out) {
    if (!cJSON_IsString(node) || !node->valuestring) return false;
    out = node->valuestring;
    return true;
}

bool JsonUtil::getIntArray(const cJSON* json, const char* name, std::vector<int>& out) {
    return appendNumbers(member(json, name), out, numberToInt);
}

bool JsonUtil::getUShortArray(const cJSON* json, const char* name, std::vector<unsigned short>& out) {
    return appendNumbers(member(json, name), out, [](double v) {
        return static_cast<unsigned short>(static_cast<uint32_t>(numberToInt(v)) & 0xFFFFu);
    });
}

bool JsonUtil::getFloatArray(const cJSON* json, const char* name, std::vector<float>& out) {
    return appendNumbers(member(json, name), out, [](double v) { return static_cast<float>(v); });
}

bool JsonUtil::getStringArray(const cJSON* json, const char* name, std::vector<std::string>& out) {
    const cJSON* array = member(json, name);
    if (!cJSON_IsArray(array)) return false;
    for (const cJSON* e = array->child; e; e = e->next) {
        if (cJSON_IsString(e) && e->valuestring) out.emplace_back(e->valuestring);
    }
    return true;
}

bool JsonUtil::toFloatArray(const cJSON* node, std::vector<float>& out) {
    if (!appendNumbers(node, out, [](double v) { return static_cast<float>(v); })) {
        out.clear();
        return false;
    }
    return true;
}

bool JsonUtil::toIntArray(const cJSON* node, std::vector<int>& out) {
    if (!appendNumbers(node, out, numberToInt)) {
        out.clear();
        return false;
    }
    return true;
}

bool JsonUtil::getChildren(const cJSON* node, std::vector<cJSON*>& out) {
    if (!node || !node->child) return false;
    for (cJSON* c = node->child; c; c = c->next) out.push_back(c);
    return true;
}

namespace {

// Reads exactly n number elements of an array into out[0..n).
bool readNumbers(const cJSON* node, int n, float* out) {
    if (!cJSON_IsArray(node)) return false;
    float values[4];
    int count = 0;
    for (const cJSON* e = node->child; e; e = e->next) {
        if (!cJSON_IsNumber(e)) continue;
        if (count == n) return false;
        values[count++] = static_cast<float>(e->valuedouble);
    }
    if (count != n) return false;
    for (int i = 0; i < n; ++i) out[i] = values[i];
    return true;
}

}  // namespace

bool JsonUtil::toVec2(const cJSON* node, Vec2& out) {
    float v[2];
    if (!readNumbers(node, 2, v)) return false;
    out = Vec2(v[0], v[1]);
    return true;
}

bool JsonUtil::toVec3(const cJSON* node, Vec3& out) {
    float v[3];
    if (!readNumbers(node, 3, v)) return false;
    out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool JsonUtil::toVec4(const cJSON* node, Vec4& out) {
    float v[4];
    if (!readNumbers(node, 4, v)) return false;
    out = Vec4(v[0], v[1], v[2], v[3]);
    return true;
}

bool JsonUtil::getVec2Object(const cJSON* json, const char* name, Vec2& out) {
    return toVec2(member(json, name), out);
}
bool JsonUtil::getVec3Object(const cJSON* json, const char* name, Vec3& out) {
    return toVec3(member(json, name), out);
}
bool JsonUtil::getVec4Object(const cJSON* json, const char* name, Vec4& out) {
    return toVec4(member(json, name), out);
}

void JsonUtil::bypassJsonArray(const cJSON* array, const std::function<void(cJSON*, int)>& fn) {
    if (!array || !fn) return;
    for (int i = 0; i < cJSON_GetArraySize(array); ++i) fn(cJSON_GetArrayItem(array, i), i);
}

bool JsonUtil::bypassJsonArrayWithResCheck(const cJSON* array, const std::function<bool(cJSON*, int)>& fn) {
    if (!array || !fn) return false;
    for (int i = 0; i < cJSON_GetArraySize(array); ++i) {
        if (!fn(cJSON_GetArrayItem(array, i), i)) return false;
    }
    return true;
}

cJSON* JsonUtil::createJsonObject() { return cJSON_CreateObject(); }
cJSON* JsonUtil::createJsonArray() { return cJSON_CreateArray(); }

bool JsonUtil::addItemToJsonObject(cJSON* object, const char* name, cJSON* item) {
    if (!object || !name || !item) return false;
    cJSON_AddItemToObject(object, name, item);
    return true;
}

bool JsonUtil::addItemToJsonArray(cJSON* array, cJSON* item) {
    if (!cJSON_IsArray(array) || !item) return false;
    cJSON_AddItemToArray(array, item);
    return true;
}

namespace {

bool addMember(cJSON* json, const char* name, cJSON* item) {
    if (!item) return false;
    cJSON_AddItemToObject(json, name, item);
    return true;
}

}  // namespace

bool JsonUtil::setBoolObject(cJSON* json, const char* name, bool value) {
    return json && name && addMember(json, name, cJSON_CreateBool(value));
}
bool JsonUtil::setStringObject(cJSON* json, const char* name, const std::string& value) {
    return json && name && addMember(json, name, cJSON_CreateString(value.c_str()));
}
bool JsonUtil::setIntObject(cJSON* json, const char* name, int value) {
    return json && name && addMember(json, name, cJSON_CreateNumber(value));
}
bool JsonUtil::setDoubleObject(cJSON* json, const char* name, double value) {
    return json && name && addMember(json, name, cJSON_CreateNumber(value));
}
bool JsonUtil::setFloatObject(cJSON* json, const char* name, float value) {
    return json && name && addMember(json, name, cJSON_CreateNumber(value));
}

bool JsonUtil::setBuffer(cJSON* json, const char* name, const std::vector<unsigned char>& bytes) {
    if (!json || !name) return false;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    const size_t n = bytes.size();
    const size_t words = n / 4;
    const size_t tail = n % 4;

    cJSON* object = cJSON_CreateObject();
    if (!object) return false;
    bool ok = addMember(object, "byteLength", cJSON_CreateNumber(static_cast<double>(n)));
    if (ok && tail) {
        uint32_t last = 0;
        for (size_t k = 0; k < tail; ++k) last |= static_cast<uint32_t>(bytes[words * 4 + k]) << (8 * k);
        ok = addMember(object, "lastBytes", cJSON_CreateNumber(static_cast<double>(last)));
    }
    cJSON* buffer = ok ? cJSON_CreateArray() : nullptr;
    ok = ok && addMember(object, "buffer", buffer);
    for (size_t w = 0; ok && w < words; ++w) {
        const uint32_t u = static_cast<uint32_t>(bytes[4 * w]) | static_cast<uint32_t>(bytes[4 * w + 1]) << 8 |
                           static_cast<uint32_t>(bytes[4 * w + 2]) << 16 |
                           static_cast<uint32_t>(bytes[4 * w + 3]) << 24;
        cJSON* item = cJSON_CreateNumber(static_cast<double>(static_cast<int32_t>(u)));
        if (!item) ok = false;
        else cJSON_AddItemToArray(buffer, item);
    }
    if (!ok) {
        cJSON_Delete(object);
        return false;
    }
    cJSON_AddItemToObject(json, name, object);
    return true;
}

bool JsonUtil::getBuffer(const cJSON* json, const char* name, std::vector<unsigned char>& out) {
    const cJSON* object = member(json, name);
    if (!cJSON_IsObject(object)) return false;
    return toBuffer(object, out);
}

bool JsonUtil::toBuffer(const cJSON* node, std::vector<unsigned char>& out) {
    if (!node) return false;
    int n = 0;
    const cJSON* buffer = cJSON_GetObjectItem(node, "buffer");
    if (!getIntObject(node, "byteLength", n) || n < 1 || !cJSON_IsArray(buffer)) {
        out.clear();
        return false;
    }
    const size_t count = static_cast<size_t>(cJSON_GetArraySize(buffer));
    const size_t wordBytes = 4 * count;
    // The length comes from outside: it may claim at most the words present
    // plus one partial word, so it can never make us allocate what the data
    // does not describe.
    if (static_cast<size_t>(n) > wordBytes + 4) {
        out.clear();
        return false;
    }
    const size_t total = static_cast<size_t>(n);
    out.assign(total, 0);
    size_t i = 0;
    for (const cJSON* e = buffer->child; e; e = e->next, ++i) {
        if (!cJSON_IsNumber(e) || 4 * i + 4 > total) continue;
        const uint32_t u = static_cast<uint32_t>(numberToInt(e->valuedouble));
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<unsigned char>(u >> (8 * k));
    }
    if (wordBytes >= total) return true;

    int last = 0;
    const size_t rest = total - wordBytes;  // 1 to 4 by the bound above
    if (!getIntObject(node, "lastBytes", last)) {
        out.clear();
        return false;
    }
    const uint32_t u = static_cast<uint32_t>(last);
    for (size_t k = 0; k < rest; ++k) out[wordBytes + k] = static_cast<unsigned char>(u >> (8 * k));
    return true;
}

}  // namespace VRC
