#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/blit/LEBlitResult.h"
#include "algorithm_graph/Base/blit/LECommandBuffer.h"
#include "algorithm_graph/Base/blit/LECommandEncoder.h"
#include "algorithm_graph/Base/blit/LEDevice.h"
#include "algorithm_graph/Base/blit/LEGPUQueue.h"

namespace Zask {
namespace {

using Calls = std::vector<std::string>;

class RecordingEncoder : public LECommandEncoder {
public:
    explicit RecordingEncoder(Calls& calls) : m_calls(calls) {}

protected:
    void _readTexture(const LETextureReadDescriptor& d) override {
        m_calls.push_back("read " + std::to_string(d.outputWidth));
    }
    void _readImageData(const LEImageReadDescriptor& d) override {
        m_calls.push_back("image " + std::to_string(d.sourceWidth));
    }
    void _blitTexture(const LETexureBlitDescriptor& d) override {
        m_calls.push_back("blit " + std::to_string(d.viewportWidth));
    }
    void _plainBlitTexture(_LETexture*, _LETexture*, LEPixelFormat format, LEFlipMode flip, LERotateMode rotate,
                           LEFilterMode filter) override {
        m_calls.push_back("plain " + std::to_string(format) + std::to_string(flip) + std::to_string(rotate) +
                          std::to_string(filter));
    }
    void _endEncoding() override { m_calls.push_back("end"); }

private:
    Calls& m_calls;
};

class RecordingBuffer : public LECommandBuffer {
public:
    explicit RecordingBuffer(Calls& calls) : m_calls(calls) {}

protected:
    void _execute() override {
        m_calls.push_back("execute");
        blitStatus = LE_BLIT_STATUS_COMPLETED;
    }
    void _waitUntilCompleted() override { m_calls.push_back("wait"); }
    void _waitUntilScheduled() override { m_calls.push_back("scheduled"); }
    std::unique_ptr<LECommandEncoder> _createEncoder() override {
        m_calls.push_back("encoder");
        return std::make_unique<RecordingEncoder>(m_calls);
    }

private:
    Calls& m_calls;
};

class RecordingQueue : public LEGPUQueue {
public:
    explicit RecordingQueue(Calls& calls) : m_calls(calls) {}

protected:
    std::shared_ptr<LECommandBuffer> _createCommandBuffer() override {
        m_calls.push_back("create buffer");
        return m_started ? std::make_shared<RecordingBuffer>(m_calls) : nullptr;
    }
    void _start() override {
        m_calls.push_back("start");
        m_started = true;
    }
    void _submit(std::shared_ptr<LECommandBuffer>& buffer) override {
        m_calls.push_back("submit");
        buffer->execute();
    }
    void _stop() override { m_calls.push_back("stop"); }

private:
    Calls& m_calls;
    bool m_started = false;
};

class RecordingDevice : public LEDevice {
public:
    Calls calls;
    LEBlitTexture texture;
    RecordingQueue queue{calls};

protected:
    _LETexture* _createTexture(const LETextureDescriptor& d) override {
        calls.push_back("texture " + std::to_string(d.width));
        return &texture;
    }
    _LETexture* _createExternalTexture(const LEExternalTextureDescriptor& d) override {
        calls.push_back("external " + std::to_string(d.textureId));
        return &texture;
    }
    _LETexture* _createNativeExternalTexture(const LEExternalNativeTextureDescriptor&) override {
        calls.push_back("native");
        return nullptr;
    }
    bool _hasTexture(_LETexture* t) override {
        calls.push_back("has");
        return t == &texture;
    }
    bool _updateTexture(_LETexture*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, LEPixelFormat,
                        const void*) override {
        calls.push_back("update " + std::to_string(x + y + w + h));
        return true;
    }
    void _destroyTexture(_LETexture*) override { calls.push_back("destroy"); }
    void _destroyBlitQueue(LEGPUQueue*) override { calls.push_back("destroy queue"); }
    LEGPUQueue* _createGPUQueue(bool sync, uint32_t workers) override {
        calls.push_back("queue " + std::to_string(sync) + std::to_string(workers));
        return &queue;
    }
    void _shutdown() override { calls.push_back("shutdown"); }
};

TEST(BlitInterfaces, PublicOperationsForwardToTheBackEnd) {
    RecordingDevice device;
    LETextureDescriptor owned;
    owned.width = 8;
    LEExternalTextureDescriptor external;
    external.textureId = 42;
    EXPECT_EQ(device.createTexture(owned), &device.texture);
    EXPECT_EQ(device.createTexture(external), &device.texture);
    EXPECT_EQ(device.createTexture(LEExternalNativeTextureDescriptor{}), nullptr);
    EXPECT_TRUE(device.hasTexture(&device.texture));
    EXPECT_TRUE(device.updateTexture(&device.texture, 1, 2, 3, 4, LE_PIXEL_FORMAT_RGBA8, nullptr));
    device.destroyTexture(&device.texture);

    LEGPUQueue* queue = device.createGPUQueue(true, 1);
    ASSERT_EQ(queue, &device.queue);
    EXPECT_EQ(queue->createCommandBuffer(), nullptr);  // not started
    queue->start();
    std::shared_ptr<LECommandBuffer> buffer = queue->createCommandBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->getBlitStatus(), LE_BLIT_STATUS_MADE);
    std::unique_ptr<LECommandEncoder> encoder = buffer->createEncoder();
    LETextureReadDescriptor read;
    read.outputWidth = 5;
    encoder->readTexture(read);
    LEImageReadDescriptor image;
    image.sourceWidth = 6;
    encoder->readImageData(image);
    LETexureBlitDescriptor blit;
    blit.viewportWidth = 7;
    encoder->blitTexture(blit);
    encoder->blitTexture(nullptr, nullptr, LE_PIXEL_FORMAT_BGRA8, LE_FLIP_BOTH, LE_ROTATE_90, LE_FILTER_LINEAR);
    encoder->endEncoding();
    queue->submit(buffer);
    EXPECT_EQ(buffer->getBlitStatus(), LE_BLIT_STATUS_COMPLETED);

    LEBlitResult result{buffer};
    result.waitUntilCompleted();
    LEBlitResult().waitUntilCompleted();  // nothing submitted: returns at once
    queue->stop();
    device.destroyBlitQueue(queue);
    device.shutdown();

    EXPECT_EQ(device.calls, (Calls{"texture 8", "external 42", "native", "has", "update 10", "destroy", "queue 11",
                                   "create buffer", "start", "create buffer", "encoder", "read 5", "image 6",
                                   "blit 7", "plain 1311", "end", "submit", "execute", "wait", "stop",
                                   "destroy queue", "shutdown"}));
}

TEST(BlitInterfaces, DescriptorEquality) {
    const struct {
        LEBlitterDescriptor a;
        LEBlitterDescriptor b;
        bool equal;
    } rows[] = {
        {{}, {}, true},
        {{1, 0x1000, 0}, {1, 0x1000, 0}, true},
        {{1, 0x1000, 0}, {2, 0x1000, 0}, false},
        {{2, 0x1000, 0}, {2, 0x2000, 0}, false},
        {{2, 0x1000, 0}, {2, 0x1000, 1}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal);
        EXPECT_EQ(row.a != row.b, !row.equal);
    }
}

TEST(BlitInterfaces, TextureRecordDefaults) {
    LEBlitTexture texture;
    EXPECT_EQ(texture.type, LE_TEXTURE_TYPE_INVALID);
    EXPECT_EQ(texture.pixelFormat, LE_PIXEL_FORMAT_INVALID);
    EXPECT_EQ(texture.width, 0u);
    EXPECT_EQ(texture.height, 0u);
    EXPECT_EQ(texture.depth, 0);
    EXPECT_EQ(texture.mipmapLevels, 1);
    EXPECT_TRUE(texture.renderTarget);
    EXPECT_EQ(texture.wrapS, LE_WRAP_CLAMP_TO_EDGE);
    EXPECT_EQ(texture.wrapR, LE_WRAP_CLAMP_TO_EDGE);
    EXPECT_EQ(texture.magFilter, LE_FILTER_NEAREST);
    EXPECT_EQ(texture.minFilter, LE_FILTER_NEAREST);
}

}  // namespace
}  // namespace Zask
