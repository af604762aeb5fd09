#include "extension/ExtensionProvider.h"

#include "extension/ExtensionAudioFilter.h"
#include "extension/ExtensionVideoFilter.h"
#include "extension/ExtensionVideoSink.h"

namespace tavro::rtc::extension {

std::shared_ptr<ExtensionContext> ExtensionProvider::contextLocked(const std::string& name) {
    auto& slot = m_contexts[name];
    if (!slot) slot = std::make_shared<ExtensionContext>();
    return slot;
}

void ExtensionProvider::setExtensionControl(IExtensionControl* control) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_control = control;
    for (auto& entry : m_contexts) entry.second->control.store(control);
}

void ExtensionProvider::enumerateExtensions(ExtensionMetaInfo* extensionList, int& extensionCount) {
    std::vector<ExtensionMetaInfo> entries;
    OnPreRegisterExtensions(entries);
    const std::string providerName = GetProviderName();
    std::lock_guard<std::mutex> lock(m_lock);
    extensionCount = static_cast<int>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (extensionList) extensionList[i] = entries[i];
        const std::string name = entries[i].extension_name ? entries[i].extension_name : "";
        auto context = contextLocked(name);
        context->providerName = providerName;
        context->type = entries[i].type;
        context->extensionName = name;
        context->control.store(m_control);
    }
}

template <class T>
tavro_refptr<T> ExtensionProvider::createExtension(const char* name) {
    tavro_refptr<T> extension(new RefCountedObject<T>(name));
    OnRegisterExtension(extension.get());
    if (auto* delegate = extension->GetDelegate()) {
        std::shared_ptr<ExtensionContext> context;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            context = contextLocked(name ? name : "");
        }
        delegate->OnCreate(std::move(context));
    }
    return extension;
}

tavro_refptr<IExtensionVideoFilter> ExtensionProvider::createVideoFilter(const char* name) {
    return createExtension<ExtensionVideoFilter>(name);
}

tavro_refptr<IAudioFilter> ExtensionProvider::createAudioFilter(const char* name) {
    return createExtension<ExtensionAudioFilter>(name);
}

tavro_refptr<IVideoSinkBase> ExtensionProvider::createVideoSink(const char* name) {
    return createExtension<ExtensionVideoSink>(name);
}

void ExtensionProvider::setProperty(const char*, const char*) {}

std::shared_ptr<ExtensionContext> ExtensionProvider::contextFor(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_contexts.find(name);
    return it == m_contexts.end() ? nullptr : it->second;
}

size_t ExtensionProvider::contextCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_contexts.size();
}

}  // namespace tavro::rtc::extension
