#pragma once
// The work behind the "Effect" video filter: owns the engine's GL context and
// effect handle, turns property calls into engine calls and runs every I420
// frame through the engine in RGBA.
//
// Design rules:
//  - One lock (the delegate's) serialises start, stop, destruction, property
//    calls and frames, so a command never lands in the middle of a frame and
//    the handle never changes under one.
//  - The enabled and initialised flags are atomics readable without the lock.
//  - The engine's GL work needs the context made current by start, so frames
//    must arrive on the thread that started the filter.
//  - Every engine call goes through the EngineApi installed when the delegate
//    was made; without one the delegate refuses to start and frames stay with
//    the host.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "extension/EngineApi.h"
#include "extension/ExtensionDelegate.h"

namespace tavro::rtc::extension {

class EGLHelper;

class GHExtensionDelegate : public ExtensionDelegate<VideoFrameData> {
public:
    explicit GHExtensionDelegate(EngineApi* engine = installedEngineApi());
    ~GHExtensionDelegate() override;

    void OnDestroy() override;
    // Makes an OpenGL ES 3 context current on the calling thread and creates a
    // fresh engine handle (a handle from an earlier start is destroyed first).
    // 0, kExtNoEngine, kExtNoGlContext, or kExtEngineCallFailed when the
    // engine refused to create or configure the handle.
    int OnStart() override;
    // Destroys the handle inside its context, then releases the context.
    int OnStop() override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    // Property commands: the key names an engine operation and the value is
    // a JSON text with its arguments, read no further than its NUL or `size`
    // bytes, whichever comes first.  Answers 0 (done, or a key that names no
    // command), kExtBadCall, kExtAlreadyInitialised, kExtEngineCallFailed
    // (the engine answered non-zero; its code is logged) or kExtNoEngine.
    int SetProperty(const char* key, const void* value, size_t size) override;
    // Writes nothing; answers 0.
    int GetProperty(const char* key, void* value, size_t size) override;
    // True when the frame's pixels were converted (and, once initialised,
    // processed by the engine) in place.
    bool ProcessFrame(VideoFrameData& frame) override;
    void GetExtensionConfig(ExtensionConfig& config) override;

    EffectHandle handle() const { return m_handle.load(); }
    bool isInitialised() const { return m_initialised.load(); }
    // Bytes of the RGBA working buffer (0 before the first frame).
    size_t workingBufferSize() const;

private:
    void ProcessEffect(VideoFrameData& frame);
    void destroyHandleLocked();
    bool ensureBufferLocked(size_t bytes);
    void freeBufferLocked();
    int noEngineLocked(const char* what);

    EngineApi* const m_engine;
    std::unique_ptr<EGLHelper> m_egl;
    mutable std::mutex m_lock;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_started{false};
    std::atomic<EffectHandle> m_handle{0};
    std::atomic<bool> m_initialised{false};
    unsigned char* m_rgba = nullptr;
    size_t m_rgbaSize = 0;
};

}  // namespace tavro::rtc::extension
