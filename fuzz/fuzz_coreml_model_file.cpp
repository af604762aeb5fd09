// Model files of the CoreML stand-in: the envelope, then the description,
// whose features are touched as the loader would read them.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/coreml/ModelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> file(data, data + size);
    std::string json;
    std::vector<uint8_t> network;
    platform::coreml::Error error;
    // The bytes as a whole file, and as a bare description.
    if (platform::coreml::decodeModelFile(file, &json, &network, &error)) {
        platform::coreml::ModelDescription d;
        if (platform::coreml::parseModelDescription(json, &d, &error)) {
            volatile int64_t sink = 0;
            for (const auto& key : d.inputKeys) {
                for (int64_t dim : d.inputs.at(key).shape) sink = sink + dim;
                sink = sink + static_cast<int64_t>(platform::coreml::rowMajorStrides(d.inputs.at(key).shape).size());
            }
            for (const auto& key : d.outputKeys) sink = sink + d.outputs.at(key).pixelsWide;
        }
    }
    platform::coreml::ModelDescription bare;
    platform::coreml::parseModelDescription(std::string(reinterpret_cast<const char*>(data), size), &bare, &error);
    return 0;
}
