#include "render_core/util/json/WDJJson.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>

#include "foundation/log/VQELog.h"

namespace VRC {

WDJJson::WDJJson(cJSON* node, bool owner)
    : m_node(node), m_owner(owner), m_name(node && node->string ? node->string : "") {}

WDJJson::~WDJJson() {
    m_children.clear();
    if (m_owner && m_node) cJSON_Delete(m_node);
}

std::unique_ptr<WDJJson> WDJJson::parse(const char* text) {
    if (!text) return nullptr;
    cJSON* root = cJSON_Parse(text);
    if (!root) return nullptr;
    return std::make_unique<WDJJson>(root, true);
}

WDJJson* WDJJson::get(const std::string& name) {
    if (!m_node) return nullptr;
    auto it = m_children.find(name);
    if (it != m_children.end()) return it->second.get();
    if (cJSON_HasObjectItem(m_node, name.c_str())) {
        if (cJSON* member = cJSON_GetObjectItem(m_node, name.c_str())) return addChild(name, member);
    }
    m_children.emplace(name, nullptr);  // remember the miss
    return nullptr;
}

WDJJson* WDJJson::operator[](int index) {
    if (!m_node) return nullptr;
    auto it = m_indexNames.find(index);
    if (it != m_indexNames.end()) return get(it->second);
    if (index < 0) return nullptr;
    cJSON* element = cJSON_GetArrayItem(m_node, index);
    if (!element) return nullptr;
    const std::string name = element->string ? element->string : std::to_string(index);
    m_indexNames.emplace(index, name);
    return addChild(name, element);
}

WDJJson* WDJJson::addChild(const std::string& name, cJSON* node) {
    auto it = m_children.find(name);
    if (it != m_children.end()) {
        if (it->second) {
            VQE_LOGW("WDJJson: Note !!! %s field is duplicated !!! ignore the new value !!!", name.c_str());
            return it->second.get();
        }
        // A cached miss under this name (a by-name lookup of "3" on an array,
        // say) must not hide an element that does exist.
        it->second = std::make_unique<WDJJson>(node, false);
        return it->second.get();
    }
    auto view = std::make_unique<WDJJson>(node, false);
    WDJJson* raw = view.get();
    m_children.emplace(name, std::move(view));
    return raw;
}

int WDJJson::getChildNum() const { return m_node ? cJSON_GetArraySize(m_node) : 0; }

bool WDJJson::isNumber() const { return m_node && cJSON_IsNumber(m_node); }
bool WDJJson::isString() const { return m_node && cJSON_IsString(m_node); }
bool WDJJson::isBool() const { return m_node && cJSON_IsBool(m_node); }
bool WDJJson::isArray() const { return m_node && cJSON_IsArray(m_node); }
bool WDJJson::isObject() const { return m_node && cJSON_IsObject(m_node); }

int WDJJson::toInt() const {
    if (!isNumber()) return 0;
    const double v = m_node->valuedouble;
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}
float WDJJson::toFloat() const { return isNumber() ? static_cast<float>(m_node->valuedouble) : 0.0f; }
double WDJJson::toDouble() const { return isNumber() ? m_node->valuedouble : 0.0; }
const char* WDJJson::toString() const {
    return isString() && m_node->valuestring ? m_node->valuestring : "";
}
bool WDJJson::toBool() const { return m_node && cJSON_IsTrue(m_node); }

}  // namespace VRC
