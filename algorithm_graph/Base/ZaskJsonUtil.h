#pragma once
// Small cJSON helpers for graph descriptions.  A null object or name gives
// false or null; on false an out value is left unchanged.

#include <cstdint>
#include <functional>
#include <string>

struct cJSON;

namespace Zask {

class ZaskJsonUtil {
public:
    // A JSON boolean, or a number (true when its integer value is non-zero).
    static bool getBoolObject(const cJSON* object, const char* name, bool& out);
    static bool getStringObject(const cJSON* object, const char* name, std::string& out);
    // Numbers only; the integer value is truncated toward zero and saturated to 32 bits.
    static bool getIntObject(const cJSON* object, const char* name, int32_t& out);
    static const cJSON* getJsonArray(const cJSON* object, const char* name);
    static const cJSON* getJsonObject(const cJSON* object, const char* name);
    // Calls the function for every element in order, with its index from 0.
    static void bypassJsonArray(const cJSON* array, const std::function<void(const cJSON*, int)>& func);
};

}  // namespace Zask
