#pragma once
#include "extension/IExtension.h"
#include "platform/host_sdk/HostSdk.h"

namespace tavro::rtc::extension {

// The host-facing audio filter.  This provider gives it no delegate; without
// one it passes audio through unchanged and refuses properties.
class ExtensionAudioFilter : public IExtension<media::base::AudioPcmFrame>, public IAudioFilter {
public:
    explicit ExtensionAudioFilter(const char* name) : IExtension<media::base::AudioPcmFrame>(name) {}

    bool adaptAudioFrame(const media::base::AudioPcmFrame& in, media::base::AudioPcmFrame& out) override;
    void setEnabled(bool enable) override;
    bool isEnabled() const override;
    int setProperty(const char* key, const void* value, size_t size) override;
    int getProperty(const char* key, void* value, size_t size) const override;
    const char* getName() const override { return IExtension<media::base::AudioPcmFrame>::getName(); }
    int getPreferredSampleRate() override;
};

}  // namespace tavro::rtc::extension
