#include "extension/GHExtensionProvider.h"

#include <mutex>

#include "extension/ExtensionVideoFilter.h"
#include "extension/GHExtensionDelegate.h"

namespace tavro::rtc::extension {

void GHExtensionProvider::OnPreRegisterExtensions(std::vector<ExtensionMetaInfo>& extensions) {
    ExtensionMetaInfo effect;
    effect.type = VIDEO_PRE_PROCESSING_FILTER;
    effect.extension_name = kEffectFilterName;
    extensions.push_back(effect);
}

std::string GHExtensionProvider::GetProviderName() { return kVexolarinProviderName; }

void GHExtensionProvider::OnRegisterExtension(ExtensionAudioFilter*) {}

void GHExtensionProvider::OnRegisterExtension(ExtensionVideoFilter* filter) {
    filter->SetDelegate(new GHExtensionDelegate());
}

void GHExtensionProvider::OnRegisterExtension(ExtensionVideoSink*) {}

namespace {

// Called by the host when it loads its providers.
void register_Vexolarin_to_tavro() {
    IExtensionControl* control = getTavroExtensionControl();
    ProviderVersion version;
    version.major = 1;
    version.minor = 0;
    version.micro = 0;
    declareProviderVersion(kVexolarinProviderName, version);
    if (!control) return;
    tavro_refptr<IExtensionProvider> provider(new RefCountedObject<GHExtensionProvider>());
    control->registerProvider(kVexolarinProviderName, provider);
    // The local reference goes here; the host keeps its own.
}

}  // namespace

void announceVexolarinProvider() {
    static std::once_flag once;
    std::call_once(once, [] { registerProviderEntry(kVexolarinProviderName, &register_Vexolarin_to_tavro); });
}

namespace {
// Announces the provider when the library is loaded; the host runs the
// registration function later.  A host that links the adapter statically
// may also call announceVexolarinProvider() itself: it announces once.
const bool _Vexolarin_provider_entry = (announceVexolarinProvider(), true);
}  // namespace

}  // namespace tavro::rtc::extension
