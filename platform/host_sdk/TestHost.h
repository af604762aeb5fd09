#pragma once
// A scriptable RTC host for tests and the host simulator.  It plays the host's
// side of HostSdk.h: keeps the announced provider entries, runs their
// registration functions when asked, serves as the extension control (or
// runs without one), makes and receives frames, and records every call it
// receives and every log line, so tests can check what a provider did.
//
// One TestHost is installed at a time; the free functions of HostSdk.h talk to
// the installed one (without one, getTavroExtensionControl answers null and
// versions are dropped).

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_sdk/HostSdk.h"

namespace tavro::testhost {

struct LogLine {
    int level = 0;
    std::string text;
};

// A frame that owns its pixels.
class TestFrame : public rtc::IVideoFrame {
public:
    TestFrame(int width, int height, std::vector<uint8_t> pixels,
              rtc::RawPixelBuffer::Format format = rtc::RawPixelBuffer::kI420);
    // A counted I420 frame of the given size; empty pixels make a grey frame.
    static tavro_refptr<TestFrame> makeI420(int width, int height, std::vector<uint8_t> pixels = {});

    int getVideoFrameData(rtc::VideoFrameData& data) const override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }

private:
    int m_width;
    int m_height;
    rtc::RawPixelBuffer::Format m_format;
    // Mutable: a filter may process the frame's memory in place.
    mutable std::vector<uint8_t> m_pixels;
};

// Makes frames by copying the pixels a record describes; records its calls.
class TestFrameFactory : public rtc::IVideoFrameFactory {
public:
    tavro_refptr<rtc::IVideoFrame> createVideoFrame(const rtc::VideoFrameData& data, int metaInfo,
                                                   int flags) override;
    int calls() const;
    // metaInfo and flags of every call, in order.
    std::vector<std::pair<int, int>> arguments() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<int, int>> m_arguments;
};

// The host side of one started filter.
class TestFilterControl : public rtc::IExtensionVideoFilter::Control {
public:
    TestFilterControl();
    tavro_refptr<rtc::IVideoFrameFactory> getVideoFrameFactory() override;
    int deliverVideoFrame(tavro_refptr<rtc::IVideoFrame> frame) override;

    TestFrameFactory& factory() { return *m_factory; }
    std::vector<tavro_refptr<rtc::IVideoFrame>> delivered() const;

private:
    tavro_refptr<TestFrameFactory> m_factory;
    mutable std::mutex m_lock;
    std::vector<tavro_refptr<rtc::IVideoFrame>> m_delivered;
};

class TestHost : public rtc::IExtensionControl {
public:
    // Installs this host as the process's host (replacing none: a second live
    // TestHost is a programming error).
    explicit TestHost(bool withControl = true);
    ~TestHost() override;
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    static TestHost* installed();

    // Whether getTavroExtensionControl hands out this host.
    void setControlAvailable(bool available);
    bool controlAvailable() const;
    // Copies log lines to stderr as they arrive.
    void setEcho(bool echo);

    // Runs the registration function of every announced provider, in the
    // order they were announced; answers how many ran.
    int loadProviders();
    tavro_refptr<rtc::IExtensionProvider> provider(const std::string& name) const;
    // Drops the host's references to every registered provider.
    void releaseProviders();

    // Version a provider declared; false when it declared none.
    bool declaredVersion(const std::string& name, rtc::ProviderVersion& version) const;

    std::vector<LogLine> logLines() const;
    void clearLog();
    // Every call the host received, as short text ("registerProvider Vexolarin").
    std::vector<std::string> calls() const;

    // IExtensionControl
    int registerProvider(const char* provider, tavro_refptr<rtc::IExtensionProvider> instance) override;
    int log(rtc::LOG_LEVEL level, const char* message) override;

    // Used by the free functions of HostSdk.h.
    void recordVersion(const char* provider, const rtc::ProviderVersion& version);
    void recordCall(std::string call);

private:
    mutable std::mutex m_lock;
    bool m_withControl;
    bool m_echo = false;
    std::map<std::string, tavro_refptr<rtc::IExtensionProvider>> m_providers;
    std::map<std::string, rtc::ProviderVersion> m_versions;
    std::vector<LogLine> m_log;
    std::vector<std::string> m_calls;
};

// Names of the providers announced with registerProviderEntry, in order.
std::vector<std::string> announcedProviders();

}  // namespace tavro::testhost
