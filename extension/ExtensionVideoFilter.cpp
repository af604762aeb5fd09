#include "extension/ExtensionVideoFilter.h"

#include "extension/ExtensionErrors.h"

namespace tavro::rtc::extension {

ExtensionVideoFilter::~ExtensionVideoFilter() {
    // The control goes before the delegate (the delegate is a base member).
    std::lock_guard<std::mutex> lock(m_controlLock);
    m_control.reset();
}

void ExtensionVideoFilter::getProcessMode(ProcessMode& mode, bool& flag) {
    ExtensionConfig config{};
    if (auto* d = GetDelegate()) d->GetExtensionConfig(config);
    mode = static_cast<ProcessMode>(config.processMode);
    flag = config.processFlag;
}

void ExtensionVideoFilter::getVideoFormatWanted(VideoFrameData::Type& type, RawPixelBuffer::Format& format) {
    ExtensionConfig config{};
    if (auto* d = GetDelegate()) d->GetExtensionConfig(config);
    type = static_cast<VideoFrameData::Type>(config.frameType);
    format = static_cast<RawPixelBuffer::Format>(config.pixelFormat);
}

int ExtensionVideoFilter::start(tavro_refptr<Control> control) {
    {
        std::lock_guard<std::mutex> lock(m_controlLock);
        if (control != m_control) m_control = control;  // the refptr adds the new reference, drops the old
    }
    auto* d = GetDelegate();
    return d ? d->OnStart() : kExtOk;
}

int ExtensionVideoFilter::stop() {
    auto* d = GetDelegate();
    return d ? d->OnStop() : kExtOk;
}

tavro_refptr<IExtensionVideoFilter::Control> ExtensionVideoFilter::control() const {
    std::lock_guard<std::mutex> lock(m_controlLock);
    return m_control;
}

int ExtensionVideoFilter::adaptVideoFrame(tavro_refptr<IVideoFrame> in, tavro_refptr<IVideoFrame>& out) {
    return processFrame(in, kSync, &out);
}

int ExtensionVideoFilter::pendVideoFrame(tavro_refptr<IVideoFrame> frame) {
    return processFrame(frame, kAsync, nullptr);
}

int ExtensionVideoFilter::processFrame(const tavro_refptr<IVideoFrame>& in, int requiredMode,
                                       tavro_refptr<IVideoFrame>* out) {
    auto* d = GetDelegate();
    if (!d || !in) return kExtFrameNotProcessed;
    ExtensionConfig config{};
    d->GetExtensionConfig(config);
    if (config.processMode != requiredMode) return kExtFrameNotProcessed;
    // Without a control there is no factory to make the result from: frames
    // that arrive before start stay with the host.
    tavro_refptr<Control> control = this->control();
    if (!control) return kExtFrameNotProcessed;

    VideoFrameData data;
    if (in->getVideoFrameData(data) != 0) return kExtFrameNotProcessed;
    if (!d->ProcessFrame(data)) return kExtFrameNotProcessed;

    tavro_refptr<IVideoFrameFactory> factory = control->getVideoFrameFactory();
    if (!factory) return kExtFrameNotProcessed;
    tavro_refptr<IVideoFrame> frame = factory->createVideoFrame(data, 0, 0);
    if (!frame) return kExtFrameNotProcessed;
    if (out) {
        *out = std::move(frame);
    } else if (control->deliverVideoFrame(std::move(frame)) != 0) {
        return kExtFrameNotProcessed;
    }
    return kExtOk;
}

void ExtensionVideoFilter::setEnabled(bool enable) {
    if (auto* d = GetDelegate()) d->SetEnabled(enable);
}

bool ExtensionVideoFilter::isEnabled() {
    auto* d = GetDelegate();
    return d ? d->IsEnabled() : false;
}

int ExtensionVideoFilter::setProperty(const char* key, const void* value, size_t size) {
    auto* d = GetDelegate();
    return d ? d->SetProperty(key, value, size) : kExtBadCall;
}

int ExtensionVideoFilter::getProperty(const char* key, void* value, size_t size) {
    auto* d = GetDelegate();
    return d ? d->GetProperty(key, value, size) : kExtBadCall;
}

}  // namespace tavro::rtc::extension
