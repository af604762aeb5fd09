#pragma once
// The provider the host registers: lists its extensions, creates them on
// demand and keeps one context (names and log channel) per extension name.
//
// Design rules: the host calls in the order control, enumerate, create, but
// any order works; contexts are shared with the delegates that log through
// them, so a delegate may outlive the provider.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extension/ExtensionTypes.h"
#include "platform/host_sdk/HostSdk.h"

namespace tavro::rtc::extension {

class ExtensionAudioFilter;
class ExtensionVideoFilter;
class ExtensionVideoSink;

class ExtensionProvider : public IExtensionProvider {
public:
    ExtensionProvider() = default;
    ~ExtensionProvider() override = default;

    void setExtensionControl(IExtensionControl* control) override;
    void enumerateExtensions(ExtensionMetaInfo* extensionList, int& extensionCount) override;
    tavro_refptr<IAudioFilter> createAudioFilter(const char* name) override;
    tavro_refptr<IExtensionVideoFilter> createVideoFilter(const char* name) override;
    tavro_refptr<IVideoSinkBase> createVideoSink(const char* name) override;
    void setProperty(const char* key, const char* value) override;

    // The context kept for an extension name, or null.
    std::shared_ptr<ExtensionContext> contextFor(const std::string& name) const;
    size_t contextCount() const;

protected:
    virtual void OnPreRegisterExtensions(std::vector<ExtensionMetaInfo>& extensions) = 0;
    virtual std::string GetProviderName() = 0;
    virtual void OnRegisterExtension(ExtensionAudioFilter* filter) = 0;
    virtual void OnRegisterExtension(ExtensionVideoFilter* filter) = 0;
    virtual void OnRegisterExtension(ExtensionVideoSink* sink) = 0;

private:
    // Finds or makes the context of a name; a new one made here (for a name
    // enumeration did not list) has empty names, type UNKNOWN and no control.
    std::shared_ptr<ExtensionContext> contextLocked(const std::string& name);
    // Makes an extension of the name, lets the subclass register it and hands
    // its delegate (when it has one) the name's context.
    template <class T>
    tavro_refptr<T> createExtension(const char* name);

    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<ExtensionContext>> m_contexts;
    IExtensionControl* m_control = nullptr;
};

}  // namespace tavro::rtc::extension
