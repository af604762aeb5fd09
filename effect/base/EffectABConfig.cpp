#include "effect/base/EffectABConfig.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

const char* const kClientPrefix = "effect_config_";

const char* const kDefaultInfo = R"JSON(
[
    {"key": "enable_rt_mem_report", "dataType": 1, "defaultVal": 0, "description": "Controls whether render-target memory is reported, 0 for off, other values for on."},
    {"key": "effect_ab_test_bool", "dataType": 0, "defaultVal": false, "description": "Boolean test switch, true or false, no effect on rendering."},
    {"key": "effect_ab_test_int", "dataType": 1, "defaultVal": 0, "description": "Integer test switch, no effect on rendering."},
    {"key": "effect_ab_test_float", "dataType": 2, "defaultVal": 0.0, "description": "Float test switch, no effect on rendering."},
    {"key": "effect_ab_test_string", "dataType": 3, "defaultVal": "Test string mock value", "description": "String test switch, no effect on rendering."},
    {"key": "enable_lustrin_rt_share", "dataType": 0, "defaultVal": false, "description": "Controls whether scene-engine effects share render targets, true for sharing, false for not."},
    {"key": "enable_new_algorithm_system", "dataType": 0, "defaultVal": false, "description": "Controls whether to use the new algorithm system, true for the new algorithm system, false for the old algorithm system."},
    {"key": "enable_generaleffect_rtreuse", "dataType": 0, "defaultVal": false, "description": "Controls whether general effects reuse render targets, true for reuse, false for not."},
    {"key": "enable_fastmode_faceDetect240", "dataType": 0, "defaultVal": false, "description": "Controls whether the 240-point face landmarks run in fast mode, true for fast mode."},
    {"key": "enable_gles30_fence", "dataType": 0, "defaultVal": false, "description": "Controls whether OpenGL ES 3.0 fences synchronise GPU work, true for using, false for not."},
    {"key": "pesm_switch_render", "dataType": 0, "defaultVal": true, "description": "Controls whether to open effect render, true for using, false for not."},
    {"key": "pesm_switch_feature", "dataType": 0, "defaultVal": true, "description": "Controls whether to open effect features, true for using, false for not."},
    {"key": "pesm_switch_terminal_feature", "dataType": 0, "defaultVal": true, "description": "Controls whether to open the terminal feature, true for using, false for not."},
    {"key": "pesm_switch_algorithm", "dataType": 0, "defaultVal": true, "description": "Controls whether to open effect algorithms, true for using, false for not."},
    {"key": "pesm_switch_frame_tools", "dataType": 0, "defaultVal": false, "description": "Controls whether to open the frame tools, true for using, false for not."},
    {"key": "enable_mv_rt_reuse", "dataType": 0, "defaultVal": false, "description": "Controls whether music-video templates reuse render targets, true for reuse."},
    {"key": "slam_algorithm_coexist", "dataType": 0, "defaultVal": false, "description": "slam/ar_plane can coexist with other algorithms"},
    {"key": "enable_new_handles_manager", "dataType": 0, "defaultVal": false, "description": "Controls whether the new handle table is used, true for the new one."},
    {"key": "enable_gl_crash_fix", "dataType": 0, "defaultVal": false, "description": "Controls whether the GL crash workaround is applied, true for applying."},
    {"key": "enable_feature_rt_reuse", "dataType": 0, "defaultVal": false, "description": "Controls whether features reuse render targets, true for reuse."},
    {"key": "enable_lustrin_gles31_android", "dataType": 0, "defaultVal": false, "description": "Controls whether the scene engine uses OpenGL ES 3.1 on Android, true for using."},
    {"key": "enable_lustrin_text_es2", "dataType": 0, "defaultVal": false, "description": "Controls whether scene-engine text renders on OpenGL ES 2, true for using."},
    {"key": "enable_lustrin_async_load", "dataType": 0, "defaultVal": false, "description": "Controls whether the scene engine loads assets asynchronously, true for asynchronous loading."},
    {"key": "enable_feature_ge_pool", "dataType": 0, "defaultVal": false, "description": "Controls whether general-effect features use a shared pool, true for using."},
    {"key": "enable_faceMakeup_using_new_engine", "dataType": 0, "defaultVal": false, "description": "Controls whether face makeup runs on the scene engine, true for the scene engine."},
    {"key": "enable_debug_info_feature", "dataType": 0, "defaultVal": false, "description": "Controls whether the debug information feature is shown, true for showing."},
    {"key": "enable_lustrin_message", "dataType": 0, "defaultVal": true, "description": "Controls whether the scene engine runs in message mode, true for message mode."},
    {"key": "enable_console_logging", "dataType": 0, "defaultVal": false, "description": "Controls whether log lines also go to the console, true for console logging."},
    {"key": "enable_build_in_sensor_service", "dataType": 0, "defaultVal": false, "description": "Controls whether the built-in sensor service is used, true for using."},
    {"key": "enable_trevix_report", "dataType": 0, "defaultVal": true, "description": "Controls whether usage events are reported, true for reporting."},
    {"key": "enable_new_algorithm_system_face_hand_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for face and hand algorithms."},
    {"key": "enable_new_algorithm_system_face_hand_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for face and hand algorithms."},
    {"key": "enable_new_algorithm_system_tarn_slam_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for SLAM algorithms."},
    {"key": "enable_new_algorithm_system_tarn_slam_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for SLAM algorithms."},
    {"key": "enable_render_chain_reconstruction", "dataType": 0, "defaultVal": false, "description": "Controls whether the render chain is rendered as one scene-engine scene, true for using."},
    {"key": "enable_new_algorithm_system_matting_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for matting."},
    {"key": "enable_new_algorithm_system_matting_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for matting."},
    {"key": "enable_new_algorithm_system_head_seg_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for head segmentation."},
    {"key": "enable_new_algorithm_system_expression_detect_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for expression detection."},
    {"key": "enable_new_algorithm_system_expression_detect_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for expression detection."},
    {"key": "enable_new_algorithm_system_facefitting_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for face fitting."},
    {"key": "enable_new_algorithm_system_hair_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for hair segmentation."},
    {"key": "enable_new_algorithm_system_hair_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for hair segmentation."},
    {"key": "enable_rendercache_from_new_engine", "dataType": 0, "defaultVal": true, "description": "Controls whether the render cache mirrors scene-engine textures, true for using."},
    {"key": "enable_multi_renderer_device", "dataType": 0, "defaultVal": false, "description": "Controls whether several renderer devices may coexist, true for allowing."},
    {"key": "enable_renderobjectlist_separation", "dataType": 0, "defaultVal": false, "description": "Controls whether render object lists are kept per camera, true for separation."},
    {"key": "enable_create_texture_fail_fallback", "dataType": 0, "defaultVal": false, "description": "Controls whether a failed texture creation falls back to a placeholder, true for falling back."},
    {"key": "enable_zvnet_in_effect", "dataType": 0, "defaultVal": true, "description": "Controls whether the effect's own inference engine is used, true for using."},
    {"key": "enable_facedistortionV5V6_use_new_engine", "dataType": 0, "defaultVal": false, "description": "Controls whether face distortion V5 and V6 run on the scene engine, true for the scene engine."},
    {"key": "enable_coexist_logic", "dataType": 0, "defaultVal": false, "description": "Controls whether the effect coexistence logic is applied, true for applying."},
    {"key": "effect_sensor_manager_use_package_name", "dataType": 0, "defaultVal": true, "description": "Controls whether the sensor manager is keyed by package name, true for using."},
    {"key": "enable_unified_shading_language", "dataType": 0, "defaultVal": false, "description": "Controls whether shaders are written in the unified shading language, true for using."},
    {"key": "enable_new_metal_backend", "dataType": 0, "defaultVal": false, "description": "Controls whether the new Metal back end is used, true for using."},
    {"key": "enable_new_algorithm_system_manga_allowlist", "dataType": 0, "defaultVal": false, "description": "Allow list of the new algorithm system for manga portraits."},
    {"key": "effect_working_color_space_linear", "dataType": 0, "defaultVal": false, "description": "Controls effect using linear/nolinear working color space. false: no-linear; true linear"},
    {"key": "enable_new_algorithm_system_manga_blocklist", "dataType": 0, "defaultVal": false, "description": "Block list of the new algorithm system for manga portraits."},
    {"key": "enable_flipPatch_cube_3d_support", "dataType": 0, "defaultVal": true, "description": "Controls whether the y-flip patcher handles cube and 3D textures, true for the new patcher."},
    {"key": "enable_async_load_anim_seq", "dataType": 1, "defaultVal": 0, "description": "Controls whether to use async load anim seq, n(>=0) represent as async load n texture, n(<0) represent as async load all texture."},
    {"key": "enable_lustrin_makeup_fetch", "dataType": 0, "defaultVal": true, "description": "Controls whether scene-engine makeup uses framebuffer fetch, true for using."},
    {"key": "enable_set_external_Opacity", "dataType": 0, "defaultVal": false, "description": "Controls whether the app may set an external opacity, true for allowing."},
    {"key": "enable_horizontal_algorithm_refact", "dataType": 0, "defaultVal": false, "description": "Swap algorithmPreConfig's width and height in horizontal mode"},
    {"key": "enable_refact_calibrate", "dataType": 0, "defaultVal": false, "description": "Controls whether the refactored face calibration is used, true for using."},
    {"key": "enable_horizontal_algorithm_adapter", "dataType": 0, "defaultVal": false, "description": "Controls whether the horizontal algorithm adapter is used, true for using."}
])JSON";

struct Entry {
    int type = 0;
    bool b = false;
    int32_t i = 0;
    float f = 0.f;
    std::string s;
    std::string description;
    bool configured = false;  // set by the app, not only the built-in default
};

struct State {
    std::mutex mutex;
    bool isInit = false;
    std::map<std::string, Entry> entries;  // byte-wise ascending, as the key list is
    std::vector<std::string> keys;         // the built-in keys, taken once after init
    // Node-based, so the c_str of a cached text never moves.
    std::unordered_map<std::string, std::unique_ptr<std::string>> clientTexts;
    std::vector<std::unique_ptr<std::string>> retired;  // texts handed out before a test reset
};

State& state() {
    static State* s = new State();  // lives for the process; texts point into it
    return *s;
}

std::string jsonString(const std::string& text) {
    cJSON* item = cJSON_CreateString(text.c_str());
    char* printed = item ? cJSON_PrintUnformatted(item) : nullptr;
    std::string out = printed ? printed : "\"\"";
    if (printed) cJSON_free(printed);
    cJSON_Delete(item);
    return out;
}

std::string valueText(const Entry& e) {
    switch (e.type) {
        case EffectABConfig::AB_BOOL:
            return e.b ? "true" : "false";
        case EffectABConfig::AB_INT:
            return std::to_string(e.i);
        case EffectABConfig::AB_FLOAT: {
            std::ostringstream os;
            os << e.f;
            return os.str();
        }
        default:
            return jsonString(e.s);
    }
}

std::string entryText(const std::string& key, const Entry& e) {
    std::string out = "\n        {\n            \"key\": ";
    out += jsonString(key);
    out += ",\n            \"dataType\": ";
    out += std::to_string(e.type);
    out += ",\n            \"defaultVal\": ";
    out += valueText(e);
    out += ",\n            \"description\": ";
    out += jsonString(e.description);
    out += "\n        }\n    ";
    return out;
}

std::string valueForLog(const Entry& e) { return e.type == EffectABConfig::AB_STRING ? e.s : valueText(e); }

bool initLocked(State& st) {
    if (st.isInit) return true;
    cJSON* root = cJSON_Parse(kDefaultInfo);
    if (!root) {
        VQE_LOGE("EffectABConfig::init : cJson parse failed.....");
        return false;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, root) {
        const cJSON* key = cJSON_GetObjectItemCaseSensitive(item, "key");
        const cJSON* type = cJSON_GetObjectItemCaseSensitive(item, "dataType");
        if (!cJSON_IsString(key) || !cJSON_IsNumber(type)) continue;
        Entry e;
        e.type = type->valueint;
        if (e.type < 0 || e.type > 3) {
            VQE_LOGE("EffectABConfig::init : an error data type(%d) for key(\"%s\")", e.type, key->valuestring);
            continue;
        }
        const cJSON* val = cJSON_GetObjectItemCaseSensitive(item, "defaultVal");
        bool ok = false;
        switch (e.type) {
            case EffectABConfig::AB_BOOL:
                ok = cJSON_IsBool(val);
                if (ok) e.b = cJSON_IsTrue(val);
                break;
            case EffectABConfig::AB_INT:
                ok = cJSON_IsNumber(val);
                if (ok) e.i = val->valueint;
                break;
            case EffectABConfig::AB_FLOAT:
                ok = cJSON_IsNumber(val);
                if (ok) e.f = static_cast<float>(val->valuedouble);
                break;
            default:
                ok = cJSON_IsString(val);
                if (ok) e.s = val->valuestring;
                break;
        }
        const cJSON* desc = cJSON_GetObjectItemCaseSensitive(item, "description");
        if (!ok || !cJSON_IsString(desc)) continue;
        e.description = desc->valuestring;
        st.entries[key->valuestring] = std::move(e);
    }
    cJSON_Delete(root);
    st.keys.clear();
    for (const auto& kv : st.entries) st.keys.push_back(kv.first);
    st.isInit = true;
    return true;
}

bool ensureInit(State& st, const char* op) {
    if (initLocked(st)) return true;
    VQE_LOGE("%s : init failed!", op);
    return false;
}

std::string clientKey(const std::string& id, const std::string& key) {
    return std::string(kClientPrefix) + id + "_" + key;
}

// Builds the entries text of one client.  A client entry is created from the
// plain one only when it does not exist yet, so listing a client never wipes
// a value configured for it before.
std::string clientTextLocked(State& st, const std::string& id, bool includePlain) {
    std::vector<std::string> parts;
    for (const std::string& key : st.keys) {
        auto it = st.entries.find(key);
        if (it == st.entries.end() || key.compare(0, strlen(kClientPrefix), kClientPrefix) == 0) continue;
        if (includePlain) parts.push_back(entryText(key, it->second));
        std::string ck = clientKey(id, key);
        auto cit = st.entries.find(ck);
        if (cit == st.entries.end() || cit->second.type != it->second.type) {
            cit = st.entries.insert_or_assign(ck, it->second).first;
        } else if (cit->second.description.empty()) {
            cit->second.description = it->second.description;
        }
        parts.push_back(entryText(ck, cit->second));
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ",";
        out += parts[i];
    }
    return out;
}

bool writeOut(const std::string& id, const std::string& key, const Entry& e, void* out) {
    switch (e.type) {
        case EffectABConfig::AB_BOOL:
            *static_cast<bool*>(out) = e.b;
            break;
        case EffectABConfig::AB_INT:
            *static_cast<int32_t*>(out) = e.i;
            break;
        case EffectABConfig::AB_FLOAT:
            *static_cast<float*>(out) = e.f;
            break;
        case EffectABConfig::AB_STRING:
            *static_cast<std::string*>(out) = e.s;
            break;
        default:
            VQE_LOGE("EffectABConfig::getABValue : input an error data type(%d) for key(\"%s\")", e.type,
                     key.c_str());
            return false;
    }
    VQE_LOGA("EffectABConfig::getABValue : id = %s, key = %s, value = %s", id.c_str(), key.c_str(),
             valueForLog(e).c_str());
    return true;
}

// The entry a read for (id, key) sees: the client's when it exists, else the plain one.
const Entry* lookupLocked(State& st, const std::string& id, const std::string& key) {
    if (!id.empty()) {
        auto it = st.entries.find(clientKey(id, key));
        if (it != st.entries.end()) return &it->second;
    }
    auto it = st.entries.find(key);
    return it == st.entries.end() ? nullptr : &it->second;
}

bool getTyped(const std::string& id, const std::string& key, int type, void* out) {
    if (key.empty()) {
        VQE_LOGE("EffectABConfig::getABValue : input parameters key = \"\" or value = null");
        return false;
    }
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::getABValue")) return false;
    const Entry* e = lookupLocked(st, id, key);
    if (!e) {
        VQE_LOGE("EffectABConfig::getABValue : this key(\"%s\") is not exist!", key.c_str());
        return false;
    }
    if (e->type != type) {
        VQE_LOGE("EffectABConfig::getABValue : key(\"%s\") holds data type %d, asked for %d", key.c_str(),
                 e->type, type);
        return false;
    }
    return writeOut(id, key, *e, out);
}

}  // namespace

bool EffectABConfig::init() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return initLocked(st);
}

const char* EffectABConfig::requestABInfo() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::requestABInfo")) return nullptr;
    return kDefaultInfo;
}

const char* EffectABConfig::requestABInfoWithLicense(const char* id) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::requestABInfoWithLicense")) return nullptr;
    if (!id || !*id) return kDefaultInfo;
    auto it = st.clientTexts.find(id);
    if (it != st.clientTexts.end()) return it->second->c_str();
    auto text = std::make_unique<std::string>("[" + clientTextLocked(st, id, true) + "]");
    const char* p = text->c_str();
    st.clientTexts.emplace(id, std::move(text));
    return p;
}

bool EffectABConfig::requestABInfoWithLicenseArray(const char* const* ids, int count, char** out,
                                                   bool includePlain) {
    if (!out) {
        VQE_LOGE("EffectABConfig::requestABInfoWithLicenseArray : output buffer pointer is null");
        return false;
    }
    if (ids && count > 0) {
        for (int i = 0; i < count; ++i) {
            if (!ids[i] || !*ids[i]) {
                VQE_LOGE("EffectABConfig::requestABInfoWithLicenseArray : client id %d is null or empty", i);
                return false;
            }
        }
    }
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::requestABInfoWithLicenseArray")) return false;
    std::string result;
    if (!ids || count <= 0) {
        result = kDefaultInfo;
    } else {
        std::string joined;
        for (int i = 0; i < count; ++i) {
            if (i) joined += ", ";
            joined += ids[i];
        }
        VQE_LOGA("EffectABConfig::requestABInfoWithLicenseArray : [%s]", joined.c_str());
        result = "[";
        for (int i = 0; i < count; ++i) {
            std::string part = clientTextLocked(st, ids[i], includePlain && i == 0);
            if (part.empty()) continue;
            if (result.size() > 1) result += ",";
            result += part;
        }
        result += "]";
    }
    char* buf = static_cast<char*>(malloc(result.size() + 1));
    if (!buf) return false;
    memcpy(buf, result.c_str(), result.size() + 1);
    *out = buf;
    return true;
}

bool EffectABConfig::freeABResultBuffer(char** buffer) {
    if (!buffer || !*buffer) {
        VQE_LOGA("EffectABConfig::freeABResultBuffer : buffer is null");
        return false;
    }
    free(*buffer);
    *buffer = nullptr;
    return true;
}

std::string EffectABConfig::getJsonStringWithLicense(const std::string& id, bool includePlain) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::getJsonStringWithLicense")) return std::string();
    return clientTextLocked(st, id, includePlain);
}

std::string EffectABConfig::getKeyWithLicense(const std::string& id, const std::string& key) {
    return clientKey(id, key);
}

void EffectABConfig::configABValue(const char* key, const void* value, int dataType) {
    if (!key || !value) {
        VQE_LOGE("EffectABConfig::configABValue : input parameters key = null(%p) or value = null(%p)",
                 static_cast<const void*>(key), value);
        return;
    }
    if (dataType < 0 || dataType > 3) {
        VQE_LOGE("EffectABConfig::configABValue : input an error data type(%d) for key(\"%s\")", dataType, key);
        return;
    }
    if (dataType == AB_FLOAT && !std::isfinite(*static_cast<const float*>(value))) {
        // The value is printed into JSON texts, which have no form for it.
        VQE_LOGE("EffectABConfig::configABValue : refused a non-finite float for key(\"%s\")", key);
        return;
    }
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::configABValue")) return;
    auto it = st.entries.find(key);
    if (it == st.entries.end()) {
        Entry e;
        e.type = dataType;
        it = st.entries.emplace(key, std::move(e)).first;
    }
    Entry& e = it->second;
    if (e.type != dataType) {
        VQE_LOGE("EffectABConfig::configABValue : input an error data type(%d) for key(\"%s\")", dataType, key);
        return;
    }
    switch (dataType) {
        case AB_BOOL:
            e.b = *static_cast<const bool*>(value);
            break;
        case AB_INT:
            e.i = *static_cast<const int32_t*>(value);
            break;
        case AB_FLOAT:
            e.f = *static_cast<const float*>(value);
            break;
        default:
            e.s = static_cast<const char*>(value);
            break;
    }
    e.configured = true;
    VQE_LOGA("EffectABConfig::configABValue : key = %s, value = %s, type = %d", key, valueForLog(e).c_str(),
             dataType);
}

bool EffectABConfig::getABValue(const std::string& id, const std::string& key, void* out) {
    if (!out || key.empty()) {
        VQE_LOGE("EffectABConfig::getABValue : input parameters key = \"\" or value = null");
        return false;
    }
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!ensureInit(st, "EffectABConfig::getABValue")) return false;
    const Entry* e = lookupLocked(st, id, key);
    if (!e) {
        VQE_LOGE("EffectABConfig::getABValue : this key(\"%s\") is not exist!", key.c_str());
        return false;
    }
    return writeOut(id, key, *e, out);
}

bool EffectABConfig::getABValue(const std::string& id, const std::string& key, bool& out) {
    return getTyped(id, key, AB_BOOL, &out);
}
bool EffectABConfig::getABValue(const std::string& id, const std::string& key, int& out) {
    return getTyped(id, key, AB_INT, &out);
}
bool EffectABConfig::getABValue(const std::string& id, const std::string& key, float& out) {
    return getTyped(id, key, AB_FLOAT, &out);
}
bool EffectABConfig::getABValue(const std::string& id, const std::string& key, std::string& out) {
    return getTyped(id, key, AB_STRING, &out);
}

bool EffectABConfig::getConfiguredABValue(const std::string& id, const std::string& key, bool& out) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (key.empty() || !initLocked(st)) return false;
    const Entry* e = lookupLocked(st, id, key);
    if (!e || !e->configured || e->type != AB_BOOL) return false;
    out = e->b;
    return true;
}

void EffectABConfig::resetForTesting() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (auto& kv : st.clientTexts) st.retired.push_back(std::move(kv.second));
    st.clientTexts.clear();
    st.entries.clear();
    st.keys.clear();
    st.isInit = false;
}

}  // namespace VQE
