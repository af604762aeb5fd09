#pragma once
// The RTC host SDK's extension interfaces, as the host presents them to an
// extension provider that it loads.  The host is closed; this is our own
// stand-in with the operations a provider, its filters and the host exchange.
//
// Design rules:
//  - Everything the host and a provider hand each other is reference counted
//    (RefCount.h); a side that keeps an object keeps a tavro_refptr to it.
//  - Calls come on host threads: registration on the loading thread,
//    start/stop/property calls on the app's threads, frames on the video thread.
//  - Results are ints: 0 success; a frame operation answers 1 when it did not
//    produce a frame (the host then keeps its own).

#include <cstddef>
#include <cstdint>

#include "platform/host_sdk/RefCount.h"

namespace tavro {

namespace media::base {

// One block of interleaved 16-bit PCM audio.
struct AudioPcmFrame {
    static constexpr int kMaxDataSizeSamples = 3840;
    uint32_t capture_timestamp = 0;
    size_t samples_per_channel_ = 0;
    int sample_rate_hz_ = 0;
    size_t num_channels_ = 0;
    int bytes_per_sample = 2;
    int16_t data_[kMaxDataSizeSamples] = {};
};

// A decoded remote video frame as a sink sees it (I420 planes with strides).
struct VideoFrame {
    int width = 0;
    int height = 0;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    uint8_t* yBuffer = nullptr;
    uint8_t* uBuffer = nullptr;
    uint8_t* vBuffer = nullptr;
    int rotation = 0;
    int64_t renderTimeMs = 0;
};

}  // namespace media::base

namespace rtc {

enum LOG_LEVEL {
    LOG_LEVEL_NONE = 0x0000,
    LOG_LEVEL_INFO = 0x0001,
    LOG_LEVEL_WARN = 0x0002,
    LOG_LEVEL_ERROR = 0x0004,
    LOG_LEVEL_FATAL = 0x0008,
};

// Pixels held in memory.
struct RawPixelBuffer {
    enum Format {
        kUnknown = 0,
        kI420 = 1,  // luma plane, then the quarter-size U and V planes, tightly packed
        kRGBA = 2,
        kNV21 = 3,
        kNV12 = 4,
    };
    Format format = kUnknown;
    uint8_t* data = nullptr;
    // Bytes at data; 0 when the producer does not say.
    int64_t size = 0;
};

struct VideoFrameData {
    enum Type {
        kRawPixels = 0,  // pixels in memory (RawPixelBuffer)
        kTexture = 1,
    };
    Type type = kRawPixels;
    RawPixelBuffer pixels;
    int width = 0;
    int height = 0;
    int rotation = 0;
    int64_t timestamp_ms = 0;
};

class IVideoFrame : public RefCountInterface {
public:
    // Fills the record so that it describes this frame; 0 on success.
    virtual int getVideoFrameData(VideoFrameData& data) const = 0;
};

class IVideoFrameFactory : public RefCountInterface {
public:
    // A new frame holding the pixels the record describes; null on failure.
    virtual tavro_refptr<IVideoFrame> createVideoFrame(const VideoFrameData& data, int metaInfo,
                                                       int flags) = 0;
};

class IVideoFilterBase : public RefCountInterface {
public:
    virtual bool onDataStreamWillStart() { return true; }
    virtual void onDataStreamWillStop() {}
    virtual bool isExternal() { return true; }
};

class IVideoFilter : public IVideoFilterBase {
public:
    // The older frame-copy form; extension filters use the IVideoFrame forms.
    virtual bool adaptVideoFrame(const media::base::VideoFrame& in, media::base::VideoFrame& out) {
        (void)in;
        (void)out;
        return true;
    }
    virtual void setEnabled(bool enable) = 0;
    virtual bool isEnabled() = 0;
    virtual int setProperty(const char* key, const void* value, size_t size) = 0;
    virtual int getProperty(const char* key, void* value, size_t size) = 0;
    virtual bool applyMirror() { return false; }
    virtual bool applyRotation() { return false; }
};

class IExtensionVideoFilter : public IVideoFilter {
public:
    enum ProcessMode {
        kSync = 0,   // frames go to adaptVideoFrame and come back from it
        kAsync = 1,  // frames go to pendVideoFrame and come back through Control
    };

    // The host side of one started filter.
    class Control : public RefCountInterface {
    public:
        virtual tavro_refptr<IVideoFrameFactory> getVideoFrameFactory() = 0;
        virtual int deliverVideoFrame(tavro_refptr<IVideoFrame> frame) = 0;
    };

    virtual void getProcessMode(ProcessMode& mode, bool& independentThread) = 0;
    virtual int start(tavro_refptr<Control> control) = 0;
    virtual int stop() = 0;
    virtual void getVideoFormatWanted(VideoFrameData::Type& type, RawPixelBuffer::Format& format) = 0;
    virtual int pendVideoFrame(tavro_refptr<IVideoFrame> frame) = 0;
    virtual int adaptVideoFrame(tavro_refptr<IVideoFrame> in, tavro_refptr<IVideoFrame>& out) = 0;
    virtual bool getRotationApplied() { return false; }
    virtual bool isExtensionFilter() { return true; }
};

class IAudioFilterBase : public RefCountInterface {
public:
    virtual bool adaptAudioFrame(const media::base::AudioPcmFrame& in, media::base::AudioPcmFrame& out) = 0;
};

class IAudioFilter : public IAudioFilterBase {
public:
    virtual void setEnabled(bool enable) = 0;
    virtual bool isEnabled() const = 0;
    virtual int setProperty(const char* key, const void* value, size_t size) = 0;
    virtual int getProperty(const char* key, void* value, size_t size) const = 0;
    virtual const char* getName() const = 0;
    virtual int getPreferredSampleRate() = 0;
    virtual int getPreferredChannelNumbers() { return 0; }
};

class IVideoSinkBase : public RefCountInterface {
public:
    virtual int setProperty(const char* key, const void* value, size_t size) = 0;
    virtual int getProperty(const char* key, void* value, size_t size) = 0;
    virtual void onFrame(const media::base::VideoFrame& frame) = 0;
    virtual bool isExternalSink() { return true; }
    virtual bool onDataStreamWillStart() { return true; }
    virtual void onDataStreamWillStop() {}
};

class IExtensionControl;

class IExtensionProvider : public RefCountInterface {
public:
    enum EXTENSION_TYPE {
        AUDIO_FILTER = 0,
        VIDEO_PRE_PROCESSING_FILTER = 1,
        VIDEO_POST_PROCESSING_FILTER = 2,
        AUDIO_SINK = 3,
        VIDEO_SINK = 4,
        UNKNOWN = 5,
    };
    struct ExtensionMetaInfo {
        EXTENSION_TYPE type = UNKNOWN;
        const char* extension_name = nullptr;
    };
    // Room the host offers in enumerateExtensions' array.
    static constexpr int kMaxExtensions = 16;

    virtual void setExtensionControl(IExtensionControl* control) = 0;
    virtual void enumerateExtensions(ExtensionMetaInfo* extensionList, int& extensionCount) = 0;
    virtual tavro_refptr<IAudioFilter> createAudioFilter(const char* name) = 0;
    virtual tavro_refptr<IExtensionVideoFilter> createVideoFilter(const char* name) = 0;
    virtual tavro_refptr<IVideoSinkBase> createVideoSink(const char* name) = 0;
    virtual void setProperty(const char* key, const char* value) = 0;
};

// The host's side of the extension system, handed to providers.
class IExtensionControl {
public:
    virtual int registerProvider(const char* provider, tavro_refptr<IExtensionProvider> instance) = 0;
    virtual int log(LOG_LEVEL level, const char* message) = 0;

protected:
    virtual ~IExtensionControl() = default;
};

struct ProviderVersion {
    int major = 0;
    int minor = 0;
    int micro = 0;
};

using ProviderRegisterFunc = void (*)();

// Announces a provider; the host calls `func` when it loads its extensions.
int registerProviderEntry(const char* provider, ProviderRegisterFunc func);
// The host's extension control, or null when the host runs without one.
IExtensionControl* getTavroExtensionControl();
// Tells the host which version of a provider is present.
void declareProviderVersion(const char* provider, const ProviderVersion& version);

}  // namespace rtc
}  // namespace tavro
