#pragma once
#include <atomic>
#include <string>

#include "platform/host_sdk/HostSdk.h"

namespace tavro::rtc::extension {

// What a delegate knows about its extension: names and the host's log channel.
struct ExtensionContext {
    std::string providerName;
    int type = IExtensionProvider::UNKNOWN;
    std::string extensionName;
    // Written by the provider when the host hands it a control, read by the
    // delegate's log calls on any thread.
    std::atomic<IExtensionControl*> control{nullptr};
};

// How an extension wants its frames; a filter zeroes it and lets the delegate fill it.
struct ExtensionConfig {
    int sampleRate = 0;
    int processMode = 0;
    bool processFlag = false;
    int frameType = 0;
    int pixelFormat = 0;
};

}  // namespace tavro::rtc::extension
