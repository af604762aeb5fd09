#pragma once
// Typed getters and setters on cJSON nodes for the configuration parsers.
//
// Getters report absence or a wrong type as false and then leave their output
// untouched, so optional keys are read in one call each.  Member lookups are
// case-insensitive (cJSON's object lookup).  Array getters skip elements of a
// wrong type and append to the given vector.
//
// The buffer form stores bytes in JSON as {"byteLength": N, "lastBytes": tail,
// "buffer": [32-bit little-endian words]}; "lastBytes" holds the N mod 4 bytes
// after the last whole word and is present only when N is not a multiple of 4.

#include <functional>
#include <string>
#include <vector>

struct cJSON;

namespace VRC {

class Vec2;
class Vec3;
class Vec4;

class JsonUtil {
public:
    static bool getStringObject(const cJSON* json, const char* name, std::string& out);
    // Truncated toward zero and limited to the int range.
    static bool getIntObject(const cJSON* json, const char* name, int& out);
    static bool getFloatObject(const cJSON* json, const char* name, float& out);
    static bool getDoubleObject(const cJSON* json, const char* name, double& out);
    static bool getBoolObject(const cJSON* json, const char* name, bool& out);
    static cJSON* getJsonObject(const cJSON* json, const char* name);
    static cJSON* getJsonArray(const cJSON* json, const char* name);

    static bool toInt(const cJSON* node, int& out);
    static bool toString(const cJSON* node, std::string& out);

    static bool getIntArray(const cJSON* json, const char* name, std::vector<int>& out);
    static bool getUShortArray(const cJSON* json, const char* name, std::vector<unsigned short>& out);
    static bool getFloatArray(const cJSON* json, const char* name, std::vector<float>& out);
    static bool getStringArray(const cJSON* json, const char* name, std::vector<std::string>& out);
    // These two empty the vector when the node is not an array.
    static bool toFloatArray(const cJSON* node, std::vector<float>& out);
    static bool toIntArray(const cJSON* node, std::vector<int>& out);
    static bool getChildren(const cJSON* node, std::vector<cJSON*>& out);

    // True when the node is an array with exactly 2 (3, 4) number elements
    // (other elements are ignored); they become x, y (, z (, w)) in order.
    static bool toVec2(const cJSON* node, Vec2& out);
    static bool toVec3(const cJSON* node, Vec3& out);
    static bool toVec4(const cJSON* node, Vec4& out);
    static bool getVec2Object(const cJSON* json, const char* name, Vec2& out);
    static bool getVec3Object(const cJSON* json, const char* name, Vec3& out);
    static bool getVec4Object(const cJSON* json, const char* name, Vec4& out);

    // Calls fn(element, index) for each element in order; the size is re-read
    // before each call.
    static void bypassJsonArray(const cJSON* array, const std::function<void(cJSON*, int)>& fn);
    // Stops at the first call that returns false; true when every element was
    // visited.  False for a null array.
    static bool bypassJsonArrayWithResCheck(const cJSON* array, const std::function<bool(cJSON*, int)>& fn);

    static cJSON* createJsonObject();
    static cJSON* createJsonArray();
    // True when the item was appended (then owned by the object or array).
    static bool addItemToJsonObject(cJSON* object, const char* name, cJSON* item);
    static bool addItemToJsonArray(cJSON* array, cJSON* item);
    // Append a new member (an existing member of that name is not replaced).
    static bool setBoolObject(cJSON* json, const char* name, bool value);
    static bool setStringObject(cJSON* json, const char* name, const std::string& value);
    static bool setIntObject(cJSON* json, const char* name, int value);
    static bool setDoubleObject(cJSON* json, const char* name, double value);
    static bool setFloatObject(cJSON* json, const char* name, float value);

    static bool setBuffer(cJSON* json, const char* name, const std::vector<unsigned char>& bytes);
    static bool getBuffer(const cJSON* json, const char* name, std::vector<unsigned char>& out);
    // On false the vector is emptied.
    static bool toBuffer(const cJSON* node, std::vector<unsigned char>& out);
};

}  // namespace VRC
