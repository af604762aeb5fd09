#pragma once
// Command buffers of the GL blit device: the three command records, the
// encoder that records them and the buffer that runs them on a worker's env.
//
// A buffer is executed once, on the thread that holds its env's context
// current, under its own mutex; waiters on an asynchronous buffer block until
// it completed (3) or failed (4).  A failing command fails the whole buffer.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "algorithm_graph/Advance/blit/GLES20Env.h"
#include "algorithm_graph/Base/blit/LECommandBuffer.h"
#include "algorithm_graph/Base/blit/LECommandEncoder.h"

namespace Zask {

struct LEBlitCommandRecord {
    virtual ~LEBlitCommandRecord() = default;
    float vertices[8] = {};
    float texcoords[8] = {};
    bool flipRb = false;
    // Recorded although it cannot run (an empty source rectangle, a plain blit
    // whose format does not match its destination): executing it fails the buffer.
    bool refused = false;
};

struct LETextureReadCommand : LEBlitCommandRecord {
    _LETexture* source = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    LEPixelFormat outputFormat = LE_PIXEL_FORMAT_INVALID;
    LEFilterMode filter = LE_FILTER_NEAREST;
    int32_t outputWidth = 0, outputHeight = 0;
    bool direct = false;
    void* output = nullptr;
};

struct LEImageReadCommand : LEBlitCommandRecord {
    const void* source = nullptr;
    LEPixelFormat sourceFormat = LE_PIXEL_FORMAT_INVALID;
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    LEPixelFormat outputFormat = LE_PIXEL_FORMAT_INVALID;
    LEFilterMode filter = LE_FILTER_NEAREST;
    int32_t outputWidth = 0, outputHeight = 0;
    void* output = nullptr;
};

struct LETextureBlitCommand : LEBlitCommandRecord {
    _LETexture* source = nullptr;
    _LETexture* destination = nullptr;
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    LEFilterMode filter = LE_FILTER_NEAREST;
};

enum LEBlitCommandKind : int32_t {
    LE_BLIT_COMMAND_TEXTURE_READ = 1,
    LE_BLIT_COMMAND_IMAGE_READ = 2,
    LE_BLIT_COMMAND_TEXTURE_BLIT = 3,
};

struct LEBlitCommand {
    int32_t kind = 0;
    std::unique_ptr<LEBlitCommandRecord> record;
};

// True when one format is BGRA and the other RGBA or gray.
bool needsRedBlueExchange(LEPixelFormat a, LEPixelFormat b);

class LEGLES20CommandBuffer;

class LEGLES20CommandEncoder : public LECommandEncoder {
public:
    explicit LEGLES20CommandEncoder(LEGLES20CommandBuffer* buffer) : m_buffer(buffer) {}

protected:
    void _readTexture(const LETextureReadDescriptor& descriptor) override;
    void _readImageData(const LEImageReadDescriptor& descriptor) override;
    void _blitTexture(const LETexureBlitDescriptor& descriptor) override;
    void _plainBlitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format, LEFlipMode flip,
                           LERotateMode rotate, LEFilterMode filter) override;
    void _endEncoding() override;

private:
    std::atomic<bool> m_ended{false};
    std::vector<LEBlitCommand> m_commands;
    LEGLES20CommandBuffer* m_buffer;
};

class LEGLES20CommandBuffer : public LECommandBuffer {
public:
    struct TextureDrawInfo {
        uint32_t source = 0;
        uint32_t target = 0;
        int32_t sourceWidth = 0, sourceHeight = 0;
        int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
        uint32_t filter = 0;
        const float* vertices = nullptr;
        const float* texcoords = nullptr;
        bool gray = false;
        bool flipRb = false;
    };

    LEGLES20CommandBuffer(uint32_t queueId, bool sync) : m_queueId(queueId), m_sync(sync) {}
    ~LEGLES20CommandBuffer() override;

    void pushCommand(LEBlitCommand command);
    uint32_t queueId() const { return m_queueId; }
    bool isSync() const { return m_sync; }
    void setEnv(GLES20Env* env) { m_env = env; }
    // Marks a buffer that will never run as failed and wakes its waiters.
    void fail();
    // Draw calls issued by this buffer (direct reads draw nothing).
    uint32_t drawCount() const { return m_drawCount; }

protected:
    void _execute() override;
    void _waitUntilCompleted() override;
    void _waitUntilScheduled() override;
    std::unique_ptr<LECommandEncoder> _createEncoder() override;

private:
    bool executeCommand(GLES20Env* env, LETextureReadCommand& command);
    bool executeCommand(GLES20Env* env, LEImageReadCommand& command);
    bool executeCommand(GLES20Env* env, LETextureBlitCommand& command);
    bool drawTexture(GLES20Env* env, const TextureDrawInfo& info);

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<LEBlitCommand> m_commands;
    uint32_t m_queueId;
    bool m_sync;
    GLES20Env* m_env = nullptr;
    uint32_t m_drawCount = 0;
};

}  // namespace Zask
