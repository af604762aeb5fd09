#pragma once
// Test stand-in of the code-scanning module: the decode really reads the
// region with zxing-cpp, so wrapper tests run on real QR images.  Calls are
// logged like the other scripted doubles; a test may force a zoom factor or
// hold the decode (to see frames dropped while a scan runs).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vision/api/TarselApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedTarselModule : public ScriptedModule {
public:
    ScriptedTarselModule();
    ~ScriptedTarselModule();

    // Zoom factor every decode reports (0: none).
    float zoomInFactor = 0.0f;
    // Called at the start of every decode, on the scanning thread.
    std::function<void()> onDecode;

    // Decodes so far (thread safe, unlike `calls`).
    int decodeCount() const;
    // Log lines under the lock: decodes may run on another thread.
    std::vector<std::string> lockedCalls() const;

    static ScriptedTarselModule* current();

    // A w x h RGBA frame (gray background) with the QR code of `text`,
    // `size` pixels wide, at (left, top); made with zxing-cpp's writer.  An
    // empty text gives the background alone.
    static std::vector<uint8_t> qrFrame(const std::string& text, int width, int height, int left, int top, int size);

private:
    mutable std::mutex m_mutex;
    int m_decodes = 0;
    // What the last decode handed out: the module owns its result.
    TarselResult m_result{};
    std::vector<TarselCode> m_codes;
    std::vector<std::string> m_texts;
    std::vector<std::vector<TarselPoint>> m_points;
    TarselApi m_table{};
    friend struct TarselCalls;
};

}  // namespace testing
}  // namespace vision
