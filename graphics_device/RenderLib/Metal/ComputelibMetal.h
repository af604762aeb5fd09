#pragma once
// The Metal device's compute utilities: bitonic sort and reversal of device
// buffers, YUV to RGB conversion, over the built-in library's kernels.
//
// Design rules:
//  - A UtilsMetal encodes into the command buffer it was made with (the
//    sequence's, borrowed); a UtilsMetalImmediate owns a queue and commits
//    and waits for its command buffer when destroyed.  After
//    waitUntilCompleted the utilities hold no command buffer and encode
//    nothing (sorts and reversals log the device message).
//  - Nothing is read back to the CPU: the sort runs in private buffers and
//    ends in two buffer copies.
//  - Buffers too small for the count are refused with a log line.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/Metal/BuiltinPipeline.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/ComputePass.h"

namespace LustrinEngine {

// One kernel launch: its arguments bind in call order to indices from 0, a
// buffer at offset 0, a 32-bit number as 4 inline bytes.
struct InvokeKernel {
    uint32_t threadgroups = 0;
    uint32_t threadsPerThreadgroup = 0;
    platform::mtl::ComputeCommandEncoder* encoder = nullptr;

    template <class... Args>
    void operator()(Args... args) {
        int index = 0;
        (bind(index++, args), ...);
        encoder->dispatchThreadgroups(platform::mtl::Size{static_cast<int>(threadgroups), 1, 1},
                                      platform::mtl::Size{static_cast<int>(threadsPerThreadgroup), 1, 1});
    }

private:
    void bind(int index, platform::mtl::Buffer* buffer) { encoder->setBuffer(buffer, 0, index); }
    void bind(int index, uint32_t value) { encoder->setBytes(&value, sizeof(value), index); }
};

class BitonicSort {
public:
    explicit BitonicSort(BuiltinPipeline* pipeline);

    // 1024 for counts up to 1024, else the smallest power of two not below count.
    static uint32_t outputLength(uint32_t count);

    // Sorts count keys of source into K and V (padded length entries each).
    void sortU32(platform::mtl::CommandBuffer* commandBuffer, platform::mtl::Buffer* source, uint32_t count,
                 platform::mtl::Buffer* keys, platform::mtl::Buffer* values);
    void sortF32(platform::mtl::CommandBuffer* commandBuffer, platform::mtl::Buffer* source, uint32_t count,
                 platform::mtl::Buffer* keys, platform::mtl::Buffer* values);
    // Reverses the first count 32-bit words of buffer.
    void reverse(platform::mtl::CommandBuffer* commandBuffer, platform::mtl::Buffer* buffer, uint32_t count);

    // Every launch as it is encoded: kernel name, threadgroups, threads per
    // threadgroup and the numeric arguments (for callers that check the schedule).
    struct Launch {
        std::string kernel;
        uint32_t threadgroups = 0;
        uint32_t threadsPerThreadgroup = 0;
        std::vector<uint32_t> numbers;
    };
    std::function<void(const Launch&)> onLaunch;

private:
    bool deviceMatches(platform::mtl::CommandBuffer* commandBuffer, platform::mtl::ComputePipelineState* state) const;
    void sort(bool floats, platform::mtl::CommandBuffer* commandBuffer, platform::mtl::Buffer* source, uint32_t count,
              platform::mtl::Buffer* keys, platform::mtl::Buffer* values);
    template <class... Args>
    void launch(platform::mtl::CommandBuffer* commandBuffer, platform::mtl::ComputePipelineState* state,
                const char* kernel, uint32_t threadgroups, uint32_t threads, Args... args);

    objc_ptr<BuiltinPipeline> m_pipeline;
};

class ComputelibMetal : public Computelib {
public:
    ComputelibMetal(platform::mtl::Device* device, BuiltinPipeline* pipeline);
    platform::mtl::Device* getNativeDevice() const { return m_device.get(); }
    BitonicSort& bitonicSort() { return *m_sort; }
    BuiltinPipeline* builtinPipeline() const { return m_pipeline.get(); }
    // With a sequence: ends its encoder and encodes into its command buffer;
    // without one: utilities with a queue of their own.
    std::unique_ptr<ComputeUtils> getUtilsInternal(handle_DeviceSequence_t* sequence) override;

private:
    objc_ptr<platform::mtl::Device> m_device;
    std::unique_ptr<BitonicSort> m_sort;
    objc_ptr<BuiltinPipeline> m_pipeline;
};

class UtilsMetal : public ComputeUtils {
public:
    UtilsMetal(platform::mtl::CommandBuffer* commandBuffer, ComputelibMetal* computelib);
    void bitonicSortU32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys,
                        handle_DeviceBuffer_t* sortedIndices, bool descending) override;
    void bitonicSortF32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys,
                        handle_DeviceBuffer_t* sortedIndices, bool descending) override;
    void convertYuvToRgb(DeviceTexture y, DeviceTexture uv, DeviceTexture dst, const float (*matrix)[4]) override;
    void waitUntilCompleted() override;
    platform::mtl::CommandBuffer* commandBuffer() const { return m_commandBuffer.get(); }

protected:
    void bitonicSort(bool floats, handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys,
                     handle_DeviceBuffer_t* sortedIndices, bool descending);
    objc_ptr<platform::mtl::CommandBuffer> m_commandBuffer;
    ComputelibMetal* m_computelib;
};

class UtilsMetalImmediate : public UtilsMetal {
public:
    UtilsMetalImmediate(platform::mtl::CommandQueue* queue, ComputelibMetal* computelib);
    ~UtilsMetalImmediate() override;

private:
    objc_ptr<platform::mtl::CommandQueue> m_queue;
};

}  // namespace LustrinEngine
