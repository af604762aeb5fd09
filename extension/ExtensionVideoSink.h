#pragma once
#include "extension/IExtension.h"
#include "platform/host_sdk/HostSdk.h"

namespace tavro::rtc::extension {

// The host-facing video sink.  This provider gives it no delegate; without
// one frames are ignored and properties refused.
class ExtensionVideoSink : public IExtension<media::base::VideoFrame>, public IVideoSinkBase {
public:
    explicit ExtensionVideoSink(const char* name) : IExtension<media::base::VideoFrame>(name) {}

    void onFrame(const media::base::VideoFrame& frame) override;
    int setProperty(const char* key, const void* value, size_t size) override;
    int getProperty(const char* key, void* value, size_t size) override;
    bool onDataStreamWillStart() override { return true; }
    void onDataStreamWillStop() override {}
};

}  // namespace tavro::rtc::extension
