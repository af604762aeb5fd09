#include "graphics_device/RenderLib/Metal/ComputelibMetal.h"

#include <algorithm>
#include <type_traits>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "platform/device/SystemLog.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/Sampler.h"

namespace LustrinEngine {

namespace {

using platform::mtl::Buffer;
using platform::mtl::CommandBuffer;
using platform::mtl::ComputePipelineState;

constexpr const char* kDeviceMismatch =
    "Imcompatible type of MTLDevice between MTLCommandBuffer and MTLComputePipeline!";
// Padding entries carry a mark in the index word, so real positions stay below it.
constexpr uint32_t kMaxSortCount = 0x80000000u;

void numbersOf(std::vector<uint32_t>&) {}
template <class A, class... Rest>
void numbersOf(std::vector<uint32_t>& out, A first, Rest... rest) {
    if constexpr (std::is_same_v<A, uint32_t>) out.push_back(first);
    numbersOf(out, rest...);
}

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

platform::mtl::Texture* textureOf(DeviceTexture texture) {
    const auto* record = dynamic_cast<const MTL::Texture*>(texture.texture);
    return record ? record->m_texture.get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- BitonicSort

BitonicSort::BitonicSort(BuiltinPipeline* pipeline) { m_pipeline = pipeline; }

uint32_t BitonicSort::outputLength(uint32_t count) {
    uint32_t length = 1024;
    while (length < count) length <<= 1;
    return length;
}

bool BitonicSort::deviceMatches(CommandBuffer* commandBuffer, ComputePipelineState* state) const {
    if (commandBuffer && state && commandBuffer->device() == state->device()) return true;
    platform::systemLog("%s", kDeviceMismatch);
    return false;
}

template <class... Args>
void BitonicSort::launch(CommandBuffer* commandBuffer, ComputePipelineState* state, const char* kernel,
                         uint32_t threadgroups, uint32_t threads, Args... args) {
    if (onLaunch) {
        Launch record{kernel, threadgroups, threads, {}};
        numbersOf(record.numbers, args...);
        onLaunch(record);
    }
    platform::mtl::AutoreleasePool pool;
    platform::mtl::ComputeCommandEncoder* encoder = commandBuffer->computeCommandEncoder();
    if (!encoder) return;
    encoder->setComputePipelineState(state);
    InvokeKernel{threadgroups, threads, encoder}(args...);
    encoder->endEncoding();
}

void BitonicSort::sortU32(CommandBuffer* commandBuffer, Buffer* source, uint32_t count, Buffer* keys, Buffer* values) {
    sort(false, commandBuffer, source, count, keys, values);
}

void BitonicSort::sortF32(CommandBuffer* commandBuffer, Buffer* source, uint32_t count, Buffer* keys, Buffer* values) {
    sort(true, commandBuffer, source, count, keys, values);
}

void BitonicSort::sort(bool floats, CommandBuffer* commandBuffer, Buffer* source, uint32_t count, Buffer* keys,
                       Buffer* values) {
    BuiltinPipeline& p = *m_pipeline.get();
    ComputePipelineState* sortShared = (floats ? p.bitonicSortSharedF32 : p.bitonicSortSharedU32).get();
    ComputePipelineState* mergeGlobal = (floats ? p.bitonicMergeGlobalF32 : p.bitonicMergeGlobalU32).get();
    ComputePipelineState* mergeShared = (floats ? p.bitonicMergeSharedF32 : p.bitonicMergeSharedU32).get();
    if (!deviceMatches(commandBuffer, sortShared)) return;
    if (!mergeGlobal || !mergeShared || !source || !keys || !values) return;
    const char* suffix = floats ? "F32" : "U32";
    const uint32_t length = outputLength(count);
    const uint32_t n = length / 2;
    launch(commandBuffer, sortShared, (std::string("bitonicSortShared") + suffix).c_str(), (n + 511) / 512, 512u, keys,
           values, source, count);
    for (uint32_t size = 2048; size <= length && size != 0; size <<= 1) {
        for (uint32_t stride = size / 2; stride > 0; stride >>= 1) {
            if (stride >= 1024) {
                launch(commandBuffer, mergeGlobal, (std::string("bitonicMergeGlobal") + suffix).c_str(),
                       (n + 255) / 256, 256u, keys, values, keys, values, length, size, stride);
            } else {
                launch(commandBuffer, mergeShared, (std::string("bitonicMergeShared") + suffix).c_str(),
                       (n + 511) / 512, 512u, keys, values, keys, values, length, size);
                break;
            }
        }
    }
}

void BitonicSort::reverse(CommandBuffer* commandBuffer, Buffer* buffer, uint32_t count) {
    ComputePipelineState* state = m_pipeline->reverse32.get();
    if (!deviceMatches(commandBuffer, state) || !buffer) return;
    launch(commandBuffer, state, "reverse32", count / 2, 1u, buffer, count);
}

// ---------------------------------------------------------------- ComputelibMetal

ComputelibMetal::ComputelibMetal(platform::mtl::Device* device, BuiltinPipeline* pipeline)
    : m_sort(std::make_unique<BitonicSort>(pipeline)) {
    m_device = device;
    m_pipeline = pipeline;
}

std::unique_ptr<ComputeUtils> ComputelibMetal::getUtilsInternal(handle_DeviceSequence_t* sequence) {
    platform::mtl::AutoreleasePool pool;
    if (sequence) {
        MTL::Sequence* s = MTL::toSequence(sequence);
        if (s->m_encoder) s->m_encoder->endEncoding();
        s->m_encoder = nullptr;
        return std::make_unique<UtilsMetal>(s->m_commandBuffer.get(), this);
    }
    objc_ptr<platform::mtl::CommandQueue> queue = adopt(new platform::mtl::CommandQueue(m_device.get()));
    return std::make_unique<UtilsMetalImmediate>(queue.get(), this);
}

// ---------------------------------------------------------------- UtilsMetal

UtilsMetal::UtilsMetal(CommandBuffer* commandBuffer, ComputelibMetal* computelib) : m_computelib(computelib) {
    m_commandBuffer = commandBuffer;
}

void UtilsMetal::bitonicSortU32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys,
                                handle_DeviceBuffer_t* sortedIndices, bool descending) {
    bitonicSort(false, keys, count, sortedKeys, sortedIndices, descending);
}

void UtilsMetal::bitonicSortF32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys,
                                handle_DeviceBuffer_t* sortedIndices, bool descending) {
    bitonicSort(true, keys, count, sortedKeys, sortedIndices, descending);
}

void UtilsMetal::bitonicSort(bool floats, handle_DeviceBuffer_t* keys, unsigned int count,
                             handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending) {
    if (!sortedKeys) return;
    Buffer* source = keys && MTL::toBuffer(keys)->m_buffer ? MTL::toBuffer(keys)->m_buffer.get() : nullptr;
    Buffer* keysOut = MTL::toBuffer(sortedKeys)->m_buffer.get();
    Buffer* indicesOut = sortedIndices ? MTL::toBuffer(sortedIndices)->m_buffer.get() : nullptr;
    const size_t bytes = static_cast<size_t>(count) * 4;
    // The kernels read count keys and the copies write count entries.
    if (count > kMaxSortCount || !source || !keysOut || source->length() < bytes || keysOut->length() < bytes ||
        (sortedIndices && (!indicesOut || indicesOut->length() < bytes))) {
        LGFX_LOGE("UtilsMetal::bitonicSort: %u keys do not fit the buffers given", count);
        return;
    }
    platform::mtl::AutoreleasePool pool;
    CommandBuffer* cb = m_commandBuffer.get();
    platform::mtl::Device* device = cb ? cb->device() : nullptr;
    const uint32_t length = BitonicSort::outputLength(count);
    objc_ptr<Buffer> tempKeys, tempIndices;
    if (device) {
        tempKeys = adopt(device->newBuffer(static_cast<size_t>(length) * 4, platform::mtl::ResourceStorageModePrivate));
        tempIndices = adopt(device->newBuffer(static_cast<size_t>(length) * 4, platform::mtl::ResourceStorageModePrivate));
    }
    BitonicSort& sorter = m_computelib->bitonicSort();
    if (floats)
        sorter.sortF32(cb, source, count, tempKeys.get(), tempIndices.get());
    else
        sorter.sortU32(cb, source, count, tempKeys.get(), tempIndices.get());
    if (!cb || !tempKeys || !tempIndices) return;
    if (platform::mtl::BlitCommandEncoder* blit = cb->blitCommandEncoder()) {
        blit->copyFromBuffer(tempKeys.get(), 0, keysOut, 0, bytes);
        if (indicesOut) blit->copyFromBuffer(tempIndices.get(), 0, indicesOut, 0, bytes);
        blit->endEncoding();
    }
    if (descending) {
        sorter.reverse(cb, keysOut, count);
        if (indicesOut) sorter.reverse(cb, indicesOut, count);
    }
}

void UtilsMetal::convertYuvToRgb(DeviceTexture y, DeviceTexture uv, DeviceTexture dst, const float (*matrix)[4]) {
    platform::mtl::Texture* yTex = textureOf(y);
    platform::mtl::Texture* uvTex = textureOf(uv);
    platform::mtl::Texture* rgba = textureOf(dst);
    ComputePipelineState* state = m_computelib->builtinPipeline()->convertYuvToRgb.get();
    if (!m_commandBuffer || !state || !matrix || !yTex || !uvTex || !rgba) {
        LGFX_LOGE("UtilsMetal::convertYuvToRgb: missing texture, transform or command buffer");
        return;
    }
    platform::mtl::AutoreleasePool pool;
    platform::mtl::ComputeCommandEncoder* encoder = m_commandBuffer->computeCommandEncoder();
    if (!encoder) return;
    // The kernel's sampler: linear, clamped to the edge, as the GL path's
    // plane textures sample.
    platform::mtl::SamplerDescriptor d;
    d.minFilter = d.magFilter = platform::mtl::SamplerMinMagFilter::Linear;
    objc_ptr<platform::mtl::SamplerState> sampler = adopt(m_commandBuffer->device()->newSamplerState(d));
    encoder->setComputePipelineState(state);
    encoder->setBytes(matrix, 16 * sizeof(float), 0);
    encoder->setTexture(yTex, 0);
    encoder->setTexture(uvTex, 1);
    encoder->setTexture(rgba, 2);
    encoder->setSamplerState(sampler.get(), 0);
    encoder->setSamplerState(sampler.get(), 1);
    encoder->dispatchThreadgroups(platform::mtl::Size{rgba->width(), rgba->height(), 1}, platform::mtl::Size{1, 1, 1});
    encoder->endEncoding();
}

void UtilsMetal::waitUntilCompleted() {
    if (!m_commandBuffer) return;
    m_commandBuffer->commit();
    m_commandBuffer->waitUntilCompleted();
    m_commandBuffer = nullptr;
}

UtilsMetalImmediate::UtilsMetalImmediate(platform::mtl::CommandQueue* queue, ComputelibMetal* computelib)
    : UtilsMetal(queue->commandBuffer(), computelib) {
    m_queue = queue;
}

UtilsMetalImmediate::~UtilsMetalImmediate() { waitUntilCompleted(); }

}  // namespace LustrinEngine
