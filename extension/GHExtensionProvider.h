#pragma once
#include "extension/ExtensionProvider.h"

namespace tavro::rtc::extension {

constexpr const char* kVexolarinProviderName = "Vexolarin";
constexpr const char* kEffectFilterName = "Effect";

// The provider "Vexolarin": one video filter, "Effect", whose work is done by
// a GHExtensionDelegate.
class GHExtensionProvider : public ExtensionProvider {
protected:
    void OnPreRegisterExtensions(std::vector<ExtensionMetaInfo>& extensions) override;
    std::string GetProviderName() override;
    void OnRegisterExtension(ExtensionAudioFilter* filter) override;
    void OnRegisterExtension(ExtensionVideoFilter* filter) override;
    void OnRegisterExtension(ExtensionVideoSink* sink) override;
};

// Announces the provider to the host (once per process; later calls do
// nothing).  It runs when the library is loaded; a host that links the
// adapter statically calls it before loading its providers, since a static
// library's initialisers run only for object files the program uses.
void announceVexolarinProvider();

}  // namespace tavro::rtc::extension
