// TFLite model files as nnconvert reads them, then converted with float and
// with half-float weights when the reader accepts them.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    nnconvert::TfliteModel model;
    std::string error;
    if (!nnconvert::ReadTfliteModel(std::vector<uint8_t>(data, data + size), model, error)) return 0;
    for (bool half : {false, true}) {
        nnconvert::ConvertOptions options;
        options.halfWeights = half;
        nnconvert::ConvertedNet net;
        nnconvert::ConvertTflite(model, options, net, error);
    }
    return 0;
}
