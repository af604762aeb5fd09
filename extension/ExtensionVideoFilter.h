#pragma once
#include <mutex>

#include "extension/IExtension.h"
#include "platform/host_sdk/HostSdk.h"

namespace tavro::rtc::extension {

// The host-facing video filter: answers the host's questions from the
// delegate's configuration and forwards every call to the delegate.  Frames
// come on the host's video thread while start/stop come on the app's; the
// stored filter control is guarded by its own lock.
class ExtensionVideoFilter : public IExtension<VideoFrameData>, public IExtensionVideoFilter {
public:
    explicit ExtensionVideoFilter(const char* name) : IExtension<VideoFrameData>(name) {}
    ~ExtensionVideoFilter() override;

    void getProcessMode(ProcessMode& mode, bool& flag) override;
    // 0, or the delegate's start failure (for example no engine in this build).
    int start(tavro_refptr<Control> control) override;
    int stop() override;
    void getVideoFormatWanted(VideoFrameData::Type& type, RawPixelBuffer::Format& format) override;
    int pendVideoFrame(tavro_refptr<IVideoFrame> frame) override;
    int adaptVideoFrame(tavro_refptr<IVideoFrame> in, tavro_refptr<IVideoFrame>& out) override;
    bool getRotationApplied() override { return true; }
    void setEnabled(bool enable) override;
    bool isEnabled() override;
    int setProperty(const char* key, const void* value, size_t size) override;
    int getProperty(const char* key, void* value, size_t size) override;
    bool onDataStreamWillStart() override { return true; }
    void onDataStreamWillStop() override {}
    using IVideoFilter::adaptVideoFrame;

    // The stored filter control (null before start).
    tavro_refptr<Control> control() const;

private:
    // Runs one frame; `requiredMode` is the process mode the calling operation serves.
    int processFrame(const tavro_refptr<IVideoFrame>& in, int requiredMode, tavro_refptr<IVideoFrame>* out);

    mutable std::mutex m_controlLock;
    tavro_refptr<Control> m_control;
};

}  // namespace tavro::rtc::extension
