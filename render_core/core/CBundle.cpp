#include "render_core/core/CBundle.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <new>

namespace VRC {

namespace {

// The number slot holds either a double or the raw 64 bits of a handle or
// unsigned integer; both are read back bit for bit.
struct NumberSlot {
    uint64_t bits;
    const char* tag = nullptr;  // the record kind of a typed handle
};

uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double doubleOf(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);  // truncates toward zero
}

template <typename T, typename... Args>
T* newPayload(Args&&... args) {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- values

CBundleValue::~CBundleValue() {
    switch (m_kind) {
        case kBool: delete static_cast<bool*>(m_payload); break;
        case kNumber: delete static_cast<NumberSlot*>(m_payload); break;
        case kString: delete static_cast<std::string*>(m_payload); break;
        case kBundle: delete static_cast<CBundle*>(m_payload); break;
        case kFloatArray: delete static_cast<std::vector<float>*>(m_payload); break;
        case kDoubleArray: delete static_cast<std::vector<double>*>(m_payload); break;
        case kStringArray: delete static_cast<std::vector<std::string>*>(m_payload); break;
        case kBundleArray: delete static_cast<std::vector<CBundle>*>(m_payload); break;
        default: break;
    }
    m_payload = nullptr;
}

CBundleValue* CBundleValue::make(int32_t kind, void* payload) {
    if (!payload) return nullptr;
    auto* value = new (std::nothrow) CBundleValue();
    if (!value) {
        // Adopt the payload so the destructor frees it by kind.
        CBundleValue holder;
        holder.m_kind = kind;
        holder.m_payload = payload;
        return nullptr;
    }
    value->m_kind = kind;
    value->m_payload = payload;
    return value;
}

CBundleValue* CBundleValue::CreatBool(bool value) { return make(kBool, newPayload<bool>(value)); }
CBundleValue* CBundleValue::CreatInt(int value) { return CreatDouble(static_cast<double>(value)); }
CBundleValue* CBundleValue::CreatFloat(float value) { return CreatDouble(static_cast<double>(value)); }
CBundleValue* CBundleValue::CreatDouble(double value) {
    return make(kNumber, newPayload<NumberSlot>(NumberSlot{bitsOf(value)}));
}
CBundleValue* CBundleValue::Creatulong(unsigned long value) {
    return make(kNumber, newPayload<NumberSlot>(NumberSlot{static_cast<uint64_t>(value)}));
}
CBundleValue* CBundleValue::CreatTypedHandle(uint64_t bits, const char* typeTag) {
    return make(kNumber, newPayload<NumberSlot>(NumberSlot{bits, typeTag}));
}
CBundleValue* CBundleValue::CreatString(const std::string& value) {
    return make(kString, newPayload<std::string>(value));
}
CBundleValue* CBundleValue::CreatBundle(const CBundle& value) {
    return make(kBundle, newPayload<CBundle>(value));
}
CBundleValue* CBundleValue::CreatFloatArray(const std::vector<float>& value) {
    return make(kFloatArray, newPayload<std::vector<float>>(value));
}
CBundleValue* CBundleValue::CreatDoubleArray(const std::vector<double>& value) {
    return make(kDoubleArray, newPayload<std::vector<double>>(value));
}
CBundleValue* CBundleValue::CreatStringArray(const std::vector<std::string>& value) {
    return make(kStringArray, newPayload<std::vector<std::string>>(value));
}
CBundleValue* CBundleValue::CreatBundleArray(const std::vector<CBundle>& value) {
    return make(kBundleArray, newPayload<std::vector<CBundle>>(value));
}

CBundleValue* CBundleValue::Clone(const CBundleValue* value) {
    if (!value) return nullptr;
    const void* p = value->m_payload;
    if (!p) return new (std::nothrow) CBundleValue();
    switch (value->m_kind) {
        case kBool: return CreatBool(*static_cast<const bool*>(p));
        case kNumber: return make(kNumber, newPayload<NumberSlot>(*static_cast<const NumberSlot*>(p)));
        case kString: return CreatString(*static_cast<const std::string*>(p));
        case kBundle: return CreatBundle(*static_cast<const CBundle*>(p));
        case kFloatArray: return CreatFloatArray(*static_cast<const std::vector<float>*>(p));
        case kDoubleArray: return CreatDoubleArray(*static_cast<const std::vector<double>*>(p));
        case kStringArray: return CreatStringArray(*static_cast<const std::vector<std::string>*>(p));
        case kBundleArray: return CreatBundleArray(*static_cast<const std::vector<CBundle>*>(p));
        default: return new (std::nothrow) CBundleValue();
    }
}

void CBundleValue::Release(CBundleValue* value) { delete value; }

bool CBundleValue::GetBool() const {
    auto* p = static_cast<const bool*>(payloadOf(kBool));
    return p ? *p : false;
}
uint64_t CBundleValue::GetULong() const {
    auto* p = static_cast<const NumberSlot*>(payloadOf(kNumber));
    return p ? p->bits : 0;
}
const char* CBundleValue::GetTypeTag() const {
    auto* p = static_cast<const NumberSlot*>(payloadOf(kNumber));
    return p ? p->tag : nullptr;
}
double CBundleValue::GetDouble() const {
    auto* p = static_cast<const NumberSlot*>(payloadOf(kNumber));
    return p ? doubleOf(p->bits) : 0.0;
}
int CBundleValue::GetInt() const { return truncateToInt(GetDouble()); }
float CBundleValue::GetFloat() const { return static_cast<float>(GetDouble()); }
const std::string* CBundleValue::GetString() const {
    return static_cast<const std::string*>(payloadOf(kString));
}
const CBundle* CBundleValue::GetBundle() const { return static_cast<const CBundle*>(payloadOf(kBundle)); }
const std::vector<float>* CBundleValue::GetFloatArray() const {
    return static_cast<const std::vector<float>*>(payloadOf(kFloatArray));
}
const std::vector<double>* CBundleValue::GetDoubleArray() const {
    return static_cast<const std::vector<double>*>(payloadOf(kDoubleArray));
}
const std::vector<std::string>* CBundleValue::GetStringArray() const {
    return static_cast<const std::vector<std::string>*>(payloadOf(kStringArray));
}
const std::vector<CBundle>* CBundleValue::GetBundleArray() const {
    return static_cast<const std::vector<CBundle>*>(payloadOf(kBundleArray));
}

// ---------------------------------------------------------------- JSON <-> value

CBundleValue* CBundleValue::JsonToBundleValue(const cJSON* item) {
    if (!item) return nullptr;
    // The type word is compared as a whole: reference or constant-string
    // flags make an item match nothing.
    switch (item->type) {
        case cJSON_False: return CreatBool(false);
        case cJSON_True: return CreatBool(true);
        case cJSON_Number: return CreatDouble(item->valuedouble);
        case cJSON_String: return CreatString(item->valuestring ? item->valuestring : "");
        case cJSON_Object: {
            CBundle bundle;
            bundle.InitWithJsonObject(item);
            return CreatBundle(bundle);
        }
        case cJSON_Array: break;
        default: return nullptr;
    }

    const cJSON* first = item->child;
    if (!first) return nullptr;
    const int elementType = first->type;
    if (elementType != cJSON_Object && elementType != cJSON_String && elementType != cJSON_Number)
        return nullptr;
    for (const cJSON* e = first; e; e = e->next) {
        if (e->type != elementType) return nullptr;
    }
    try {
        if (elementType == cJSON_Object) {
            std::vector<CBundle> bundles;
            for (const cJSON* e = first; e; e = e->next) {
                bundles.emplace_back();
                bundles.back().InitWithJsonObject(e);
            }
            return CreatBundleArray(bundles);
        }
        if (elementType == cJSON_String) {
            std::vector<std::string> strings;
            for (const cJSON* e = first; e; e = e->next) strings.emplace_back(e->valuestring ? e->valuestring : "");
            return CreatStringArray(strings);
        }
        std::vector<double> numbers;
        for (const cJSON* e = first; e; e = e->next) numbers.push_back(e->valuedouble);
        return CreatDoubleArray(numbers);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

cJSON* CBundleValue::BundleValueToJson(const CBundleValue* value) {
    if (!value || !value->m_payload) return nullptr;
    switch (value->m_kind) {
        case kBool: return value->GetBool() ? cJSON_CreateTrue() : cJSON_CreateFalse();
        case kNumber: return cJSON_CreateNumber(value->GetDouble());
        case kString: return cJSON_CreateString(value->GetString()->c_str());
        case kBundle: return value->GetBundle()->SerializeToJson();
        case kFloatArray: {
            const auto& v = *value->GetFloatArray();
            if (v.empty()) return nullptr;
            if (v.size() > static_cast<size_t>(INT_MAX)) return nullptr;
            return cJSON_CreateFloatArray(v.data(), static_cast<int>(v.size()));
        }
        case kDoubleArray: {
            const auto& v = *value->GetDoubleArray();
            if (v.empty()) return nullptr;
            if (v.size() > static_cast<size_t>(INT_MAX)) return nullptr;
            return cJSON_CreateDoubleArray(v.data(), static_cast<int>(v.size()));
        }
        case kStringArray: {
            const auto& v = *value->GetStringArray();
            if (v.empty()) return nullptr;
            cJSON* array = cJSON_CreateArray();
            if (!array) return nullptr;
            for (const auto& s : v) {
                cJSON* item = cJSON_CreateString(s.c_str());
                if (!item) {
                    cJSON_Delete(array);
                    return nullptr;
                }
                cJSON_AddItemToArray(array, item);
            }
            return array;
        }
        case kBundleArray: {
            const auto& v = *value->GetBundleArray();
            if (v.empty()) return nullptr;
            cJSON* array = cJSON_CreateArray();
            if (!array) return nullptr;
            for (const auto& b : v) {
                cJSON* item = b.SerializeToJson();
                if (!item) {
                    cJSON_Delete(array);
                    return nullptr;
                }
                cJSON_AddItemToArray(array, item);
            }
            return array;
        }
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- bundle

CBundle::CBundle(const CBundle& other) { copyLive(other); }

CBundle& CBundle::operator=(const CBundle& other) {
    if (this == &other) return *this;
    releaseAll();
    copyLive(other);
    return *this;
}

CBundle::~CBundle() { releaseAll(); }

void CBundle::copyLive(const CBundle& other) {
    for (const auto& kv : other.m_values) {
        if (!kv.second->m_live) continue;
        if (CBundleValue* copy = CBundleValue::Clone(kv.second)) {
            m_values.emplace(kv.first, copy);
            ++m_liveCount;
        }
    }
}

void CBundle::releaseAll() {
    for (auto& kv : m_values) CBundleValue::Release(kv.second);
    m_values.clear();
    m_liveCount = 0;
}

// The values stay as cleared slots: a bundle cleared and refilled every frame
// keeps its nodes and payloads, and the next Set of a key with its kind
// revives the slot in place.
void CBundle::Clear() {
    for (auto& kv : m_values) kv.second->m_live = false;
    m_liveCount = 0;
}

void CBundle::Remove(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    if (it->second->m_live) --m_liveCount;
    CBundleValue::Release(it->second);
    m_values.erase(it);
}

bool CBundle::ContainsKey(std::string_view key) const { return find(key) != nullptr; }

void CBundle::GetKeys(std::vector<std::string>& keys) const {
    for (const auto& kv : m_values)
        if (kv.second->m_live) keys.push_back(kv.first);
}

int CBundle::GetType(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->kind() : CBundleValue::kNone;
}

const CBundleValue* CBundle::find(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() || !it->second->m_live ? nullptr : it->second;
}

void CBundle::store(std::string_view key, CBundleValue* value) {
    // The old value goes first, so a failed creation leaves the key absent.
    Remove(key);
    if (!value) return;
    try {
        m_values.emplace(key, value);
        ++m_liveCount;
    } catch (const std::bad_alloc&) {
        CBundleValue::Release(value);
    }
}

template <class T, class Assign>
bool CBundle::updateInPlace(std::string_view key, int32_t kind, Assign&& assign) {
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second->m_kind != kind || !it->second->m_payload) return false;
    try {
        assign(*static_cast<T*>(it->second->m_payload));
        if (!it->second->m_live) {
            it->second->m_live = true;
            ++m_liveCount;
        }
    } catch (const std::bad_alloc&) {
        // As a failed creation: the key goes.
        Remove(key);
    }
    return true;
}

void CBundle::setNumber(std::string_view key, uint64_t bits, const char* tag) {
    const auto write = [&](NumberSlot& slot) { slot = NumberSlot{bits, tag}; };
    if (!updateInPlace<NumberSlot>(key, CBundleValue::kNumber, write))
        store(key, CBundleValue::make(CBundleValue::kNumber, newPayload<NumberSlot>(NumberSlot{bits, tag})));
}

// A key set again with a value of its kind keeps its node and payload and
// takes the new value in place (arrays and strings reuse their storage), so a
// bundle refilled every frame allocates nothing once its keys exist.
void CBundle::SetBool(std::string_view key, bool value) {
    if (!updateInPlace<bool>(key, CBundleValue::kBool, [&](bool& b) { b = value; }))
        store(key, CBundleValue::CreatBool(value));
}
void CBundle::SetInt(std::string_view key, int value) { SetDouble(key, static_cast<double>(value)); }
void CBundle::SetFloat(std::string_view key, float value) { SetDouble(key, static_cast<double>(value)); }
void CBundle::SetDouble(std::string_view key, double value) { setNumber(key, bitsOf(value), nullptr); }
void CBundle::SetString(std::string_view key, const std::string& value) {
    if (!updateInPlace<std::string>(key, CBundleValue::kString, [&](std::string& v) { v = value; }))
        store(key, CBundleValue::CreatString(value));
}
void CBundle::SetBundle(std::string_view key, const CBundle& value) {
    // Copy first: the value may be (part of) this bundle.
    CBundleValue* copy = CBundleValue::CreatBundle(value);
    store(key, copy);
}
void CBundle::SetFloatArray(std::string_view key, const std::vector<float>& value) {
    if (!updateInPlace<std::vector<float>>(key, CBundleValue::kFloatArray, [&](std::vector<float>& v) { v = value; }))
        store(key, CBundleValue::CreatFloatArray(value));
}
void CBundle::SetDoubleArray(std::string_view key, const std::vector<double>& value) {
    if (!updateInPlace<std::vector<double>>(key, CBundleValue::kDoubleArray,
                                            [&](std::vector<double>& v) { v = value; }))
        store(key, CBundleValue::CreatDoubleArray(value));
}
void CBundle::SetStringArray(std::string_view key, const std::vector<std::string>& value) {
    if (!updateInPlace<std::vector<std::string>>(key, CBundleValue::kStringArray,
                                                 [&](std::vector<std::string>& v) { v = value; }))
        store(key, CBundleValue::CreatStringArray(value));
}
void CBundle::SetFloatArray(std::string_view key, std::initializer_list<float> value) {
    if (!updateInPlace<std::vector<float>>(key, CBundleValue::kFloatArray, [&](std::vector<float>& v) { v = value; }))
        store(key, CBundleValue::CreatFloatArray(value));
}
void CBundle::SetDoubleArray(std::string_view key, std::initializer_list<double> value) {
    if (!updateInPlace<std::vector<double>>(key, CBundleValue::kDoubleArray,
                                            [&](std::vector<double>& v) { v = value; }))
        store(key, CBundleValue::CreatDoubleArray(value));
}
void CBundle::SetBundleArray(std::string_view key, const std::vector<CBundle>& value) {
    store(key, CBundleValue::CreatBundleArray(value));
}
void CBundle::SetHandle(std::string_view key, void* handle) {
    setNumber(key, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)), nullptr);
}

bool CBundle::GetBool(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetBool() : false;
}
int CBundle::GetInt(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetInt() : 0;
}
int CBundle::GetNonNegativeIntValue(std::string_view key) const {
    const CBundleValue* v = find(key);
    if (!v || v->kind() != CBundleValue::kNumber) return -1;
    return v->GetInt();
}
float CBundle::GetFloat(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetFloat() : 0.0f;
}
double CBundle::GetDouble(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetDouble() : 0.0;
}
void CBundle::SetHandle(std::string_view key, void* handle, const char* typeTag) {
    setNumber(key, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)), typeTag);
}
const char* CBundle::GetHandleType(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetTypeTag() : nullptr;
}

void* CBundle::GetHandle(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? reinterpret_cast<void*>(static_cast<uintptr_t>(v->GetULong())) : nullptr;
}
const std::string* CBundle::GetString(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetString() : nullptr;
}
const CBundle* CBundle::GetBundle(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetBundle() : nullptr;
}
const std::vector<float>* CBundle::GetFloatArray(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetFloatArray() : nullptr;
}
const std::vector<double>* CBundle::GetDoubleArray(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetDoubleArray() : nullptr;
}
const std::vector<std::string>* CBundle::GetStringArray(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetStringArray() : nullptr;
}
const std::vector<CBundle>* CBundle::GetBundleArray(std::string_view key) const {
    const CBundleValue* v = find(key);
    return v ? v->GetBundleArray() : nullptr;
}

// ---------------------------------------------------------------- bundle <-> JSON

bool CBundle::InitWithJsonObject(const cJSON* object) {
    if (!object || object->type != cJSON_Object) return false;
    for (const cJSON* child = object->child; child; child = child->next) {
        if (!child->string || child->string[0] == '\0') continue;
        CBundleValue* value = CBundleValue::JsonToBundleValue(child);
        if (!value) continue;  // the key keeps any value it had
        store(child->string, value);
    }
    return true;
}

bool CBundle::InitWithString(const std::string& text) {
    if (text.empty()) return false;
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) return false;
    Clear();
    const bool ok = InitWithJsonObject(root);
    cJSON_Delete(root);
    return ok;
}

cJSON* CBundle::SerializeToJson() const {
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    for (const auto& kv : m_values) {
        if (!kv.second->m_live) continue;
        cJSON* item = CBundleValue::BundleValueToJson(kv.second);
        if (item) cJSON_AddItemToObject(object, kv.first.c_str(), item);
    }
    return object;
}

void CBundle::SerializeToString(std::string& out) const {
    cJSON* tree = SerializeToJson();
    if (!tree) return;
    char* text = cJSON_Print(tree);
    cJSON_Delete(tree);
    if (!text) return;
    try {
        out = text;
    } catch (const std::bad_alloc&) {
    }
    cJSON_free(text);
}

}  // namespace VRC
