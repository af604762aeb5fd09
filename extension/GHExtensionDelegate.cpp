#include "extension/GHExtensionDelegate.h"

#include <chrono>
#include <cstdlib>

#include "extension/EGLHelper.h"
#include "extension/ExtensionErrors.h"
#include "foundation/log/VQELog.h"
#include "platform/host_sdk/PixelConvert.h"

namespace tavro::rtc::extension {

GHExtensionDelegate::GHExtensionDelegate(EngineApi* engine) : m_engine(engine), m_egl(new EGLHelper) {}

GHExtensionDelegate::~GHExtensionDelegate() {
    std::lock_guard<std::mutex> lock(m_lock);
    destroyHandleLocked();
    freeBufferLocked();
    m_egl.reset();
}

void GHExtensionDelegate::OnDestroy() {
    std::lock_guard<std::mutex> lock(m_lock);
    freeBufferLocked();
}

int GHExtensionDelegate::noEngineLocked(const char* what) {
    VQE_LOGE("%s: no effects engine is bound into this build", what);
    Log(LOG_LEVEL_ERROR, "%s: no effects engine is bound into this build", what);
    return kExtNoEngine;
}

void GHExtensionDelegate::destroyHandleLocked() {
    const EffectHandle handle = m_handle.exchange(0);
    if (handle != 0 && m_engine) {
        // The engine's GL objects live in this context: destroy inside it.
        if (!m_egl || !m_egl->MakeCurrent()) {
            VQE_LOGW("destroying effect handle without its GL context current");
        }
        m_engine->vqe_effect_ai_destroy(handle);
    }
    m_initialised.store(false);
}

int GHExtensionDelegate::OnStart() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_engine) return noEngineLocked("start");
    destroyHandleLocked();
    if (!m_egl->Init() || !m_egl->MakeCurrent()) {
        m_egl->Release();
        m_started.store(false);
        VQE_LOGE("start: no OpenGL ES 3 context");
        Log(LOG_LEVEL_ERROR, "start: no OpenGL ES 3 context");
        return kExtNoGlContext;
    }
    m_started.store(true);

    EffectHandle handle = 0;
    int ret = m_engine->vqe_effect_ai_create(&handle);
    Log(LOG_LEVEL_INFO, "vqe_effect_ai_create ret: %d", ret);
    if (ret != 0) return kExtEngineCallFailed;
    m_handle.store(handle);
    ret = m_engine->vqe_effect_ai_use_pipeline_processor(handle, 0);
    Log(LOG_LEVEL_INFO, "vqe_effect_ai_use_pipeline_processor ret: %d", ret);
    return ret == 0 ? kExtOk : kExtEngineCallFailed;
}

int GHExtensionDelegate::OnStop() {
    std::lock_guard<std::mutex> lock(m_lock);
    destroyHandleLocked();
    m_egl->Release();
    m_started.store(false);
    return kExtOk;
}

void GHExtensionDelegate::SetEnabled(bool enabled) { m_enabled.store(enabled); }

bool GHExtensionDelegate::IsEnabled() const { return m_enabled.load(); }

int GHExtensionDelegate::GetProperty(const char*, void*, size_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    return kExtOk;
}

void GHExtensionDelegate::GetExtensionConfig(ExtensionConfig& config) {
    config.processMode = IExtensionVideoFilter::kSync;
    config.processFlag = true;
    config.frameType = VideoFrameData::kRawPixels;
    config.pixelFormat = RawPixelBuffer::kI420;
}

size_t GHExtensionDelegate::workingBufferSize() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_rgbaSize;
}

bool GHExtensionDelegate::ensureBufferLocked(size_t bytes) {
    if (m_rgba && m_rgbaSize >= bytes) return true;
    // A larger frame than any before: the buffer follows it (and is kept).
    freeBufferLocked();
    m_rgba = static_cast<unsigned char*>(std::malloc(bytes));
    if (!m_rgba) return false;
    m_rgbaSize = bytes;
    return true;
}

void GHExtensionDelegate::freeBufferLocked() {
    std::free(m_rgba);
    m_rgba = nullptr;
    m_rgbaSize = 0;
}

bool GHExtensionDelegate::ProcessFrame(VideoFrameData& frame) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_enabled.load()) return false;
    // Frames before start (or after stop) stay with the host.
    if (!m_started.load()) return false;
    if (!m_engine) return false;  // start refuses without an engine; kept for safety
    const int width = frame.width, height = frame.height;
    const size_t yuvBytes = media::i420Size(width, height);
    const size_t rgbaBytes = media::rgbaSize(width, height);
    const RawPixelBuffer::Format format = frame.pixels.format;
    if (frame.type != VideoFrameData::kRawPixels || !frame.pixels.data ||
        (format != RawPixelBuffer::kI420 && format != RawPixelBuffer::kUnknown)) {
        Log(LOG_LEVEL_ERROR, "frame refused: not I420 pixels in memory");
        return false;
    }
    if (!yuvBytes || !rgbaBytes ||
        (frame.pixels.size > 0 && static_cast<size_t>(frame.pixels.size) < yuvBytes)) {
        Log(LOG_LEVEL_ERROR, "frame refused: size %dx%d with %lld bytes", width, height,
            static_cast<long long>(frame.pixels.size));
        return false;
    }
    if (!ensureBufferLocked(rgbaBytes)) {
        Log(LOG_LEVEL_ERROR, "frame refused: no memory for %zu bytes", rgbaBytes);
        return false;
    }
    int ret = m_engine->cvt_yuv2rgba(frame.pixels.data, m_rgba, kEnginePixelI420, width, height, width, height,
                                     0, false);
    if (ret != 0) {
        Log(LOG_LEVEL_ERROR, "cvt_yuv2rgba ret: %d", ret);
        return false;
    }
    ProcessEffect(frame);
    ret = m_engine->cvt_rgba2yuv(m_rgba, frame.pixels.data, kEnginePixelI420, width, height);
    if (ret != 0) {
        Log(LOG_LEVEL_ERROR, "cvt_rgba2yuv ret: %d", ret);
        return false;
    }
    return true;
}

void GHExtensionDelegate::ProcessEffect(VideoFrameData& frame) {
    if (!m_initialised.load()) return;  // the buffer keeps the converted frame
    const EffectHandle handle = m_handle.load();
    const int width = frame.width, height = frame.height, stride = width * 4;
    int ret = m_engine->vqe_effect_ai_set_width_height(handle, width, height);
    if (ret != 0) Log(LOG_LEVEL_ERROR, "vqe_effect_ai_set_width_height ret: %d", ret);

    // One timestamp per frame, whole milliseconds since the epoch, for both calls.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const double timestampMs = static_cast<double>(us / 1000);

    ret = m_engine->vqe_effect_ai_algorithm_buffer(handle, m_rgba, kEnginePixelRgba, width, height, stride,
                                                   timestampMs);
    if (ret != 0) Log(LOG_LEVEL_ERROR, "vqe_effect_ai_algorithm_buffer ret: %d", ret);
    ret = m_engine->vqe_effect_ai_process_buffer(handle, m_rgba, kEnginePixelRgba, width, height, stride, m_rgba,
                                                 kEnginePixelRgba, timestampMs);
    if (ret != 0) Log(LOG_LEVEL_ERROR, "vqe_effect_ai_process_buffer ret: %d", ret);
}

}  // namespace tavro::rtc::extension
