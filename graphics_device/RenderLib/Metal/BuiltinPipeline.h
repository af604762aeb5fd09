#pragma once
// The device's built-in library, loaded once per Metal device: one property
// per function, named like the function.  Kernels are held as compute
// pipeline states, the other functions as functions.  The library is carried
// gzip-compressed in the program (BuiltinShader_metallib_gz).

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Library.h"
#include "platform/metal/Object.h"
#include "platform/metal/Pipeline.h"

extern const unsigned char BuiltinShader_metallib_gz[];
extern const unsigned int BuiltinShader_metallib_gz_len;

namespace LustrinEngine {

class BuiltinPipeline : public platform::mtl::Object {
public:
    // Null when the library cannot be inflated or loaded.
    static BuiltinPipeline* initWithDevice(platform::mtl::Device* device);
    // The same from other compressed bytes (a gzip stream of a library container).
    static BuiltinPipeline* initWithCompressed(platform::mtl::Device* device, const uint8_t* data, size_t size);

    // The device of the convertYuvToRgb state.
    platform::mtl::Device* device() const;

    // Stores value (a compute pipeline state or a function) in the property
    // of that name; false for a name without a property or a value of the
    // other kind.
    bool setValueForKey(const std::string& key, platform::mtl::Object* value);

    objc_ptr<platform::mtl::ComputePipelineState> bitonicSortSharedF32;
    objc_ptr<platform::mtl::ComputePipelineState> bitonicMergeGlobalF32;
    objc_ptr<platform::mtl::ComputePipelineState> bitonicMergeSharedF32;
    objc_ptr<platform::mtl::ComputePipelineState> bitonicSortSharedU32;
    objc_ptr<platform::mtl::ComputePipelineState> bitonicMergeGlobalU32;
    objc_ptr<platform::mtl::ComputePipelineState> bitonicMergeSharedU32;
    objc_ptr<platform::mtl::ComputePipelineState> reverse32;
    objc_ptr<platform::mtl::ComputePipelineState> convertYuvToRgb;
    objc_ptr<platform::mtl::Function> blitVertex;
    objc_ptr<platform::mtl::Function> blitFragment;
    objc_ptr<platform::mtl::Function> convertTriangleFanU16IndexVertex;
    objc_ptr<platform::mtl::Function> convertTriangleFanU32IndexVertex;

protected:
    ~BuiltinPipeline() override = default;  // every property releases its value
};

}  // namespace LustrinEngine
