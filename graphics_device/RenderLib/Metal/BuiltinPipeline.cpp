#include "graphics_device/RenderLib/Metal/BuiltinPipeline.h"

#include <zlib.h>

#include <memory>
#include <new>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

using platform::mtl::ComputePipelineState;
using platform::mtl::Function;

// The whole stream inflated into the size its gzip trailer states; empty on
// any failure (a stream that stops short, runs over or is corrupt).
std::vector<uint8_t> inflateLibrary(const uint8_t* data, size_t size) {
    // A gzip stream is at least its 10-byte header and 8-byte trailer.
    if (!data || size < 18) return {};
    const uint32_t inflated = static_cast<uint32_t>(data[size - 4]) | static_cast<uint32_t>(data[size - 3]) << 8 |
                              static_cast<uint32_t>(data[size - 2]) << 16 | static_cast<uint32_t>(data[size - 1]) << 24;
    if (inflated == 0) return {};
    std::vector<uint8_t> out;
    try {
        out.resize(inflated);
    } catch (const std::bad_alloc&) {
        return {};
    }
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) return {};
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result;
    do {
        result = inflate(&z, Z_SYNC_FLUSH);
    } while (result == Z_OK);
    const bool whole = result == Z_STREAM_END && z.total_out == out.size();
    inflateEnd(&z);
    if (!whole) return {};
    return out;
}

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

}  // namespace

BuiltinPipeline* BuiltinPipeline::initWithDevice(platform::mtl::Device* device) {
    return initWithCompressed(device, BuiltinShader_metallib_gz, BuiltinShader_metallib_gz_len);
}

BuiltinPipeline* BuiltinPipeline::initWithCompressed(platform::mtl::Device* device, const uint8_t* data, size_t size) {
    if (!device) return nullptr;
    const std::vector<uint8_t> bytes = inflateLibrary(data, size);
    if (bytes.empty()) return nullptr;
    platform::mtl::AutoreleasePool pool;
    std::string error;
    objc_ptr<platform::mtl::Library> library =
        adopt(platform::mtl::Library::fromData(device, bytes.data(), bytes.size(), &error));
    if (!library) {
        LGFX_LOGE("BuiltinPipeline: %s", error.c_str());
        return nullptr;
    }
    auto* pipeline = new BuiltinPipeline();
    for (const std::string& name : library->functionNames()) {
        objc_ptr<Function> function = adopt(library->newFunction(name));
        if (!function) continue;
        if (function->functionType() == platform::mtl::FunctionType::Kernel) {
            objc_ptr<ComputePipelineState> state = adopt(ComputePipelineState::create(
                device, function.get(), platform::mtl::PipelineOptionNone, nullptr, &error));
            if (!state) LGFX_LOGE("BuiltinPipeline: %s: %s", name.c_str(), error.c_str());
            pipeline->setValueForKey(name, state.get());
        } else {
            pipeline->setValueForKey(name, function.get());
        }
    }
    return pipeline;
}

platform::mtl::Device* BuiltinPipeline::device() const {
    return convertYuvToRgb ? convertYuvToRgb->device() : nullptr;
}

bool BuiltinPipeline::setValueForKey(const std::string& key, platform::mtl::Object* value) {
    struct StateKey {
        const char* name;
        objc_ptr<ComputePipelineState> BuiltinPipeline::*member;
    };
    struct FunctionKey {
        const char* name;
        objc_ptr<Function> BuiltinPipeline::*member;
    };
    static const StateKey kStates[] = {
        {"bitonicSortSharedF32", &BuiltinPipeline::bitonicSortSharedF32},
        {"bitonicMergeGlobalF32", &BuiltinPipeline::bitonicMergeGlobalF32},
        {"bitonicMergeSharedF32", &BuiltinPipeline::bitonicMergeSharedF32},
        {"bitonicSortSharedU32", &BuiltinPipeline::bitonicSortSharedU32},
        {"bitonicMergeGlobalU32", &BuiltinPipeline::bitonicMergeGlobalU32},
        {"bitonicMergeSharedU32", &BuiltinPipeline::bitonicMergeSharedU32},
        {"reverse32", &BuiltinPipeline::reverse32},
        {"convertYuvToRgb", &BuiltinPipeline::convertYuvToRgb},
    };
    static const FunctionKey kFunctions[] = {
        {"blitVertex", &BuiltinPipeline::blitVertex},
        {"blitFragment", &BuiltinPipeline::blitFragment},
        {"convertTriangleFanU16IndexVertex", &BuiltinPipeline::convertTriangleFanU16IndexVertex},
        {"convertTriangleFanU32IndexVertex", &BuiltinPipeline::convertTriangleFanU32IndexVertex},
    };
    for (const StateKey& k : kStates) {
        if (key != k.name) continue;
        auto* state = dynamic_cast<ComputePipelineState*>(value);
        if (value && !state) return false;
        this->*k.member = state;
        return true;
    }
    for (const FunctionKey& k : kFunctions) {
        if (key != k.name) continue;
        auto* function = dynamic_cast<Function*>(value);
        if (value && !function) return false;
        this->*k.member = function;
        return true;
    }
    return false;
}

}  // namespace LustrinEngine
