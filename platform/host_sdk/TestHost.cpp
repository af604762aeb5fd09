#include "platform/host_sdk/TestHost.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/host_sdk/PixelConvert.h"

namespace tavro {

std::atomic<int64_t>& refCountedObjectsAlive() {
    static std::atomic<int64_t> alive{0};
    return alive;
}

namespace testhost {
namespace {

struct Entry {
    std::string name;
    rtc::ProviderRegisterFunc func;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
    std::atomic<TestHost*> host{nullptr};
};

// Function-local so entries announced from static initialisers of other
// translation units find it constructed.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// ---- frames ----------------------------------------------------------------

TestFrame::TestFrame(int width, int height, std::vector<uint8_t> pixels,
                     rtc::RawPixelBuffer::Format format)
    : m_width(width), m_height(height), m_format(format), m_pixels(std::move(pixels)) {}

tavro_refptr<TestFrame> TestFrame::makeI420(int width, int height, std::vector<uint8_t> pixels) {
    if (pixels.empty()) {
        pixels.assign(media::i420Size(width, height), 128);
    }
    return tavro_refptr<TestFrame>(new RefCountedObject<TestFrame>(width, height, std::move(pixels)));
}

int TestFrame::getVideoFrameData(rtc::VideoFrameData& data) const {
    data.type = rtc::VideoFrameData::kRawPixels;
    data.pixels.format = m_format;
    data.pixels.data = m_pixels.empty() ? nullptr : m_pixels.data();
    data.pixels.size = static_cast<int64_t>(m_pixels.size());
    data.width = m_width;
    data.height = m_height;
    return 0;
}

tavro_refptr<rtc::IVideoFrame> TestFrameFactory::createVideoFrame(const rtc::VideoFrameData& data,
                                                                 int metaInfo, int flags) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_arguments.emplace_back(metaInfo, flags);
    }
    size_t bytes = data.pixels.format == rtc::RawPixelBuffer::kRGBA
                       ? media::rgbaSize(data.width, data.height)
                       : media::i420Size(data.width, data.height);
    if (!data.pixels.data || bytes == 0) return nullptr;
    if (data.pixels.size > 0 && static_cast<size_t>(data.pixels.size) < bytes) return nullptr;
    std::vector<uint8_t> copy(data.pixels.data, data.pixels.data + bytes);
    return tavro_refptr<rtc::IVideoFrame>(
        new RefCountedObject<TestFrame>(data.width, data.height, std::move(copy), data.pixels.format));
}

int TestFrameFactory::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_arguments.size());
}

std::vector<std::pair<int, int>> TestFrameFactory::arguments() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arguments;
}

TestFilterControl::TestFilterControl() : m_factory(new RefCountedObject<TestFrameFactory>()) {}

tavro_refptr<rtc::IVideoFrameFactory> TestFilterControl::getVideoFrameFactory() { return m_factory; }

int TestFilterControl::deliverVideoFrame(tavro_refptr<rtc::IVideoFrame> frame) {
    if (!frame) return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_delivered.push_back(std::move(frame));
    return 0;
}

std::vector<tavro_refptr<rtc::IVideoFrame>> TestFilterControl::delivered() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_delivered;
}

// ---- host ------------------------------------------------------------------

TestHost::TestHost(bool withControl) : m_withControl(withControl) {
    TestHost* expected = nullptr;
    const bool installed = registry().host.compare_exchange_strong(expected, this);
    assert(installed && "one TestHost at a time");
    (void)installed;
}

TestHost::~TestHost() {
    releaseProviders();
    TestHost* self = this;
    registry().host.compare_exchange_strong(self, nullptr);
}

TestHost* TestHost::installed() { return registry().host.load(); }

void TestHost::setControlAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_withControl = available;
}

bool TestHost::controlAvailable() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_withControl;
}

void TestHost::setEcho(bool echo) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_echo = echo;
}

int TestHost::loadProviders() {
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(registry().lock);
        entries = registry().entries;
    }
    for (const Entry& e : entries) {
        recordCall("load " + e.name);
        e.func();
    }
    return static_cast<int>(entries.size());
}

tavro_refptr<rtc::IExtensionProvider> TestHost::provider(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_providers.find(name);
    return it == m_providers.end() ? nullptr : it->second;
}

void TestHost::releaseProviders() {
    std::map<std::string, tavro_refptr<rtc::IExtensionProvider>> providers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        providers.swap(m_providers);
    }
    // Released outside the lock: a provider's destructor may log.
}

bool TestHost::declaredVersion(const std::string& name, rtc::ProviderVersion& version) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_versions.find(name);
    if (it == m_versions.end()) return false;
    version = it->second;
    return true;
}

std::vector<LogLine> TestHost::logLines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log;
}

void TestHost::clearLog() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.clear();
}

std::vector<std::string> TestHost::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

int TestHost::registerProvider(const char* provider, tavro_refptr<rtc::IExtensionProvider> instance) {
    if (!provider || !instance) return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(std::string("registerProvider ") + provider);
    m_providers[provider] = std::move(instance);
    return 0;
}

int TestHost::log(rtc::LOG_LEVEL level, const char* message) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.push_back({static_cast<int>(level), message ? message : ""});
    if (m_echo) std::fprintf(stderr, "host log [%d] %s\n", static_cast<int>(level), message ? message : "");
    return 0;
}

void TestHost::recordVersion(const char* provider, const rtc::ProviderVersion& version) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_versions[provider ? provider : ""] = version;
    m_calls.push_back(std::string("declareProviderVersion ") + (provider ? provider : "") + " " +
                      std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.micro));
}

void TestHost::recordCall(std::string call) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(std::move(call));
}

std::vector<std::string> announcedProviders() {
    std::lock_guard<std::mutex> lock(registry().lock);
    std::vector<std::string> names;
    for (const Entry& e : registry().entries) names.push_back(e.name);
    return names;
}

}  // namespace testhost

// ---- the host's free functions ----------------------------------------------

namespace rtc {

int registerProviderEntry(const char* provider, ProviderRegisterFunc func) {
    if (!provider || !*provider || !func) return -1;
    auto& r = testhost::registry();
    std::lock_guard<std::mutex> lock(r.lock);
    for (const auto& e : r.entries) {
        if (e.name == provider) return -1;  // one entry per provider name
    }
    r.entries.push_back({provider, func});
    return 0;
}

IExtensionControl* getTavroExtensionControl() {
    testhost::TestHost* host = testhost::registry().host.load();
    if (!host) return nullptr;
    host->recordCall("getTavroExtensionControl");
    return host->controlAvailable() ? host : nullptr;
}

void declareProviderVersion(const char* provider, const ProviderVersion& version) {
    if (testhost::TestHost* host = testhost::registry().host.load()) host->recordVersion(provider, version);
}

}  // namespace rtc
}  // namespace tavro
