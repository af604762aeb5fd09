#include "extension/ExtensionVideoSink.h"

#include "extension/ExtensionErrors.h"

namespace tavro::rtc::extension {

void ExtensionVideoSink::onFrame(const media::base::VideoFrame& frame) {
    if (auto* d = GetDelegate()) {
        media::base::VideoFrame copy = frame;
        d->ProcessFrame(copy);
    }
}

int ExtensionVideoSink::setProperty(const char* key, const void* value, size_t size) {
    auto* d = GetDelegate();
    return d ? d->SetProperty(key, value, size) : kExtBadCall;
}

int ExtensionVideoSink::getProperty(const char* key, void* value, size_t size) {
    auto* d = GetDelegate();
    return d ? d->GetProperty(key, value, size) : kExtBadCall;
}

}  // namespace tavro::rtc::extension
