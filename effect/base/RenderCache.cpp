#include "effect/base/RenderCache.h"

#include "effect/base/RCResultTexture.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"

namespace VQE {

RenderCache::~RenderCache() {
    if (!m_renderResults.empty()) {
        VQE_LOGA("[RenderResult]%d renderResults are not removed manually.",
                 static_cast<int>(m_renderResults.size()));
        for (const auto& entry : m_renderResults)
            VQE_LOGA("[RenderResult]Not removed manually: %s", entry.first.c_str());
    }
    m_renderResults.clear();
}

VRC::SharePtr<RCResultBase> RenderCache::getRenderResult(const std::string& name) const {
    auto it = m_renderResults.find(name);
    return it == m_renderResults.end() ? VRC::SharePtr<RCResultBase>() : it->second;
}

void RenderCache::setRenderResult(const std::string& name, const VRC::SharePtr<RCResultBase>& result) {
    m_renderResults[name] = result;
}

bool RenderCache::removeRenderResult(const std::string& name) {
    return m_renderResults.erase(name) > 0;
}

bool RenderCache::hasRenderCache(const std::string& name) const {
    return m_renderResults.count(name) > 0;
}

VRC::SharePtr<VRC::Texture> RenderCache::getRenderCacheTexture(const std::string& name) const {
    auto it = m_renderResults.find(name);
    if (it == m_renderResults.end()) return nullptr;
    auto* texture = dynamic_cast<RCResultTexture*>(it->second.get());
    return texture ? texture->getTexturePtr() : VRC::SharePtr<VRC::Texture>();
}

#define CALV_RC_LOCK std::lock_guard<std::mutex> lock(m_generalMutex)

template <>
bool RenderCache::getGeneralData<bool>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetBool(key);
}
template <>
int RenderCache::getGeneralData<int>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetInt(key);
}
template <>
float RenderCache::getGeneralData<float>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetFloat(key);
}
template <>
double RenderCache::getGeneralData<double>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetDouble(key);
}
template <>
void* RenderCache::getGeneralData<void*>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetHandle(key);
}
template <>
std::string RenderCache::getGeneralData<std::string>(const std::string& key) const {
    CALV_RC_LOCK;
    const std::string* v = m_generalData.GetString(key);
    return v ? *v : std::string();
}
template <>
std::vector<std::string> RenderCache::getGeneralData<std::vector<std::string>>(const std::string& key) const {
    CALV_RC_LOCK;
    const auto* v = m_generalData.GetStringArray(key);
    return v ? *v : std::vector<std::string>();
}
template <>
std::vector<float> RenderCache::getGeneralData<std::vector<float>>(const std::string& key) const {
    CALV_RC_LOCK;
    const auto* v = m_generalData.GetFloatArray(key);
    return v ? *v : std::vector<float>();
}
template <>
std::vector<double> RenderCache::getGeneralData<std::vector<double>>(const std::string& key) const {
    CALV_RC_LOCK;
    const auto* v = m_generalData.GetDoubleArray(key);
    return v ? *v : std::vector<double>();
}
template <>
VRC::CBundle RenderCache::getGeneralData<VRC::CBundle>(const std::string& key) const {
    CALV_RC_LOCK;
    const auto* v = m_generalData.GetBundle(key);
    return v ? *v : VRC::CBundle();
}
template <>
const std::string* RenderCache::getGeneralData<const std::string*>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetString(key);
}
template <>
const std::vector<std::string>* RenderCache::getGeneralData<const std::vector<std::string>*>(
    const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetStringArray(key);
}
template <>
const std::vector<float>* RenderCache::getGeneralData<const std::vector<float>*>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetFloatArray(key);
}
template <>
const std::vector<double>* RenderCache::getGeneralData<const std::vector<double>*>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetDoubleArray(key);
}
template <>
const VRC::CBundle* RenderCache::getGeneralData<const VRC::CBundle*>(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetBundle(key);
}

void RenderCache::setGeneralData(const std::string& key, bool value) {
    CALV_RC_LOCK;
    m_generalData.SetBool(key, value);
}
void RenderCache::setGeneralData(const std::string& key, int value) {
    CALV_RC_LOCK;
    m_generalData.SetInt(key, value);
}
void RenderCache::setGeneralData(const std::string& key, float value) {
    CALV_RC_LOCK;
    m_generalData.SetFloat(key, value);
}
void RenderCache::setGeneralData(const std::string& key, double value) {
    CALV_RC_LOCK;
    m_generalData.SetDouble(key, value);
}
void RenderCache::setGeneralData(const std::string& key, void* value) {
    CALV_RC_LOCK;
    m_generalData.SetHandle(key, value);
}
void RenderCache::setGeneralData(const std::string& key, const std::string& value) {
    CALV_RC_LOCK;
    m_generalData.SetString(key, value);
}
void RenderCache::setGeneralData(const std::string& key, const std::vector<std::string>& value) {
    CALV_RC_LOCK;
    m_generalData.SetStringArray(key, value);
}
void RenderCache::setGeneralData(const std::string& key, const std::vector<float>& value) {
    CALV_RC_LOCK;
    m_generalData.SetFloatArray(key, value);
}
void RenderCache::setGeneralData(const std::string& key, const std::vector<double>& value) {
    CALV_RC_LOCK;
    m_generalData.SetDoubleArray(key, value);
}
void RenderCache::setGeneralData(const std::string& key, const VRC::CBundle& value) {
    CALV_RC_LOCK;
    m_generalData.SetBundle(key, value);
}
void RenderCache::setGeneralData(const std::string& key, void* value, const char* typeTag) {
    CALV_RC_LOCK;
    m_generalData.SetHandle(key, value, typeTag);
}
const char* RenderCache::getGeneralDataType(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.GetHandleType(key);
}
bool RenderCache::hasGeneralData(const std::string& key) const {
    CALV_RC_LOCK;
    return m_generalData.ContainsKey(key);
}
void RenderCache::removeGeneralData(const std::string& key) {
    CALV_RC_LOCK;
    m_generalData.Remove(key);
}

#undef CALV_RC_LOCK

void RenderCache::addExternUserTextureName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_externMutex);
    m_externNames.insert(name);
}
void RenderCache::removeExternUserTextureName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_externMutex);
    m_externNames.erase(name);
}
bool RenderCache::hasExternUserTexture(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_externMutex);
    return m_externNames.count(name) > 0;
}

}  // namespace VQE
