#include "extension/ExtensionAudioFilter.h"

#include <algorithm>
#include <cstring>

#include "extension/ExtensionErrors.h"

namespace tavro::rtc::extension {

bool ExtensionAudioFilter::adaptAudioFrame(const media::base::AudioPcmFrame& in,
                                           media::base::AudioPcmFrame& out) {
    if (&in != &out) {
        out.capture_timestamp = in.capture_timestamp;
        out.samples_per_channel_ = in.samples_per_channel_;
        out.sample_rate_hz_ = in.sample_rate_hz_;
        out.num_channels_ = in.num_channels_;
        out.bytes_per_sample = in.bytes_per_sample;
        // Header fields are the caller's: never copy more than the record holds.
        const size_t samples = std::min<size_t>(in.samples_per_channel_ * in.num_channels_,
                                                media::base::AudioPcmFrame::kMaxDataSizeSamples);
        std::memcpy(out.data_, in.data_, samples * sizeof(int16_t));
    }
    auto* d = GetDelegate();
    return d ? d->ProcessFrame(out) : true;
}

void ExtensionAudioFilter::setEnabled(bool enable) {
    if (auto* d = GetDelegate()) d->SetEnabled(enable);
}

bool ExtensionAudioFilter::isEnabled() const {
    auto* d = GetDelegate();
    return d ? d->IsEnabled() : false;
}

int ExtensionAudioFilter::setProperty(const char* key, const void* value, size_t size) {
    auto* d = GetDelegate();
    return d ? d->SetProperty(key, value, size) : kExtBadCall;
}

int ExtensionAudioFilter::getProperty(const char* key, void* value, size_t size) const {
    auto* d = GetDelegate();
    return d ? d->GetProperty(key, value, size) : kExtBadCall;
}

int ExtensionAudioFilter::getPreferredSampleRate() {
    ExtensionConfig config{};
    if (auto* d = GetDelegate()) d->GetExtensionConfig(config);
    return config.sampleRate;
}

}  // namespace tavro::rtc::extension
