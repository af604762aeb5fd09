#pragma once
// The process-wide table of typed A/B switches with built-in defaults.
//
// Engine code reads a switch by key; the app lists the switches (plainly or
// per client identifier), hands the list to its experiment service and writes
// values back.  A client's value lives under "effect_config_<id>_<key>".
// One static mutex serialises every operation; texts returned by the
// request functions stay valid for the whole process and are never freed by
// the caller, except the buffer of requestABInfoWithLicenseArray.

#include <string>

namespace VQE {

class EffectABConfig {
public:
    enum DataType { AB_BOOL = 0, AB_INT = 1, AB_FLOAT = 2, AB_STRING = 3 };

    static bool init();

    static const char* requestABInfo();
    static const char* requestABInfoWithLicense(const char* id);
    static bool requestABInfoWithLicenseArray(const char* const* ids, int count, char** out,
                                              bool includePlain);
    static bool freeABResultBuffer(char** buffer);

    // The entries text of one client without the enclosing brackets.
    static std::string getJsonStringWithLicense(const std::string& id, bool includePlain);
    static std::string getKeyWithLicense(const std::string& id, const std::string& key);

    // `value` points to a one-byte bool, an int32, a float or a zero-terminated
    // string, as `dataType` says.  A type that differs from the entry's is refused.
    static void configABValue(const char* key, const void* value, int dataType);

    // Writes the value through `out` by the entry's own type: bool*, int32_t*,
    // float* or std::string*.  Prefer the typed forms below, which refuse a
    // switch of another type instead of writing the wrong width.
    static bool getABValue(const std::string& id, const std::string& key, void* out);
    static bool getABValue(const std::string& id, const std::string& key, bool& out);
    static bool getABValue(const std::string& id, const std::string& key, int& out);
    static bool getABValue(const std::string& id, const std::string& key, float& out);
    static bool getABValue(const std::string& id, const std::string& key, std::string& out);

    // The boolean the app configured for the key (configABValue), looked up as
    // getABValue does; false, with `out` untouched, while the key holds only
    // its built-in default.  Logs nothing: the logger's own switch is read so.
    static bool getConfiguredABValue(const std::string& id, const std::string& key, bool& out);

    // Back to the built-in defaults (tests only; texts handed out before stay valid).
    static void resetForTesting();
};

}  // namespace VQE
