#pragma once
// Results that the features of one effect instance share by name: textures
// one feature renders and another reads (render results) and general values.
//
// General values and the external user-texture names may be used from any
// thread (each under its own mutex).  Render results are used on the frame
// thread only and take no lock.  The cache holds a reference on every stored
// result; results still stored when the cache dies are logged by name.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "effect/base/RCResultBase.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Texture;
}

namespace VQE {

class RenderCache : public VRC::Referenced {
public:
    RenderCache() = default;
    ~RenderCache() override;
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // Render results.
    VRC::SharePtr<RCResultBase> getRenderResult(const std::string& name) const;
    void setRenderResult(const std::string& name, const VRC::SharePtr<RCResultBase>& result);
    bool removeRenderResult(const std::string& name);
    bool hasRenderCache(const std::string& name) const;
    // The texture of the result under `name` when it is a texture result, else null.
    VRC::SharePtr<VRC::Texture> getRenderCacheTexture(const std::string& name) const;
    size_t renderResultCount() const { return m_renderResults.size(); }

    // General values.  T is one of bool, int, float, double, void*,
    // std::string, std::vector<std::string>, std::vector<float>,
    // std::vector<double>, VRC::CBundle (a copy; the zero or empty value for an
    // absent key or a value of another kind), or a const pointer to one of the
    // last five (a pointer into the store, null when absent; valid until the
    // key is set or removed).
    template <class T>
    T getGeneralData(const std::string& key) const;
    void setGeneralData(const std::string& key, bool value);
    void setGeneralData(const std::string& key, int value);
    void setGeneralData(const std::string& key, float value);
    void setGeneralData(const std::string& key, double value);
    void setGeneralData(const std::string& key, void* value);
    // A pointer with the kind of record it points at (CBundle::SetHandle).
    void setGeneralData(const std::string& key, void* value, const char* typeTag);
    // The type tag stored with the pointer under `key`, or null.
    const char* getGeneralDataType(const std::string& key) const;
    void setGeneralData(const std::string& key, const std::string& value);
    void setGeneralData(const std::string& key, const char* value) {
        setGeneralData(key, std::string(value ? value : ""));
    }
    void setGeneralData(const std::string& key, const std::vector<std::string>& value);
    void setGeneralData(const std::string& key, const std::vector<float>& value);
    void setGeneralData(const std::string& key, const std::vector<double>& value);
    void setGeneralData(const std::string& key, const VRC::CBundle& value);
    bool hasGeneralData(const std::string& key) const;
    void removeGeneralData(const std::string& key);

    // Names of textures the app provides.
    void addExternUserTextureName(const std::string& name);
    void removeExternUserTextureName(const std::string& name);
    bool hasExternUserTexture(const std::string& name) const;

private:
    VRC::CBundle m_generalData;
    mutable std::mutex m_generalMutex;
    std::set<std::string> m_externNames;
    mutable std::mutex m_externMutex;
    std::map<std::string, VRC::SharePtr<RCResultBase>> m_renderResults;
};

template <> bool RenderCache::getGeneralData<bool>(const std::string&) const;
template <> int RenderCache::getGeneralData<int>(const std::string&) const;
template <> float RenderCache::getGeneralData<float>(const std::string&) const;
template <> double RenderCache::getGeneralData<double>(const std::string&) const;
template <> void* RenderCache::getGeneralData<void*>(const std::string&) const;
template <> std::string RenderCache::getGeneralData<std::string>(const std::string&) const;
template <> std::vector<std::string> RenderCache::getGeneralData<std::vector<std::string>>(const std::string&) const;
template <> std::vector<float> RenderCache::getGeneralData<std::vector<float>>(const std::string&) const;
template <> std::vector<double> RenderCache::getGeneralData<std::vector<double>>(const std::string&) const;
template <> VRC::CBundle RenderCache::getGeneralData<VRC::CBundle>(const std::string&) const;
template <> const std::string* RenderCache::getGeneralData<const std::string*>(const std::string&) const;
template <> const std::vector<std::string>* RenderCache::getGeneralData<const std::vector<std::string>*>(const std::string&) const;
template <> const std::vector<float>* RenderCache::getGeneralData<const std::vector<float>*>(const std::string&) const;
template <> const std::vector<double>* RenderCache::getGeneralData<const std::vector<double>*>(const std::string&) const;
template <> const VRC::CBundle* RenderCache::getGeneralData<const VRC::CBundle*>(const std::string&) const;

}  // namespace VQE
