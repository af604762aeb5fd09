// nnconvert: converts a TFLite model into the inference engine's network
// description text and weight file, or into a facade model container.
//
//   nnconvert --tflite model.tflite [--text net.txt --weights w.bin [--half]]
//             [--container model.bin [--container-half]]
//
// --half writes the weights as half floats behind an "E" line; a container
// always carries the float text, and --container-half stores its weights as
// half floats behind the fp16 marker.  The converted network is built by the
// engine before anything is written; every failure exits non-zero.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: nnconvert --tflite FILE [--text FILE --weights FILE [--half]] "
                 "[--container FILE [--container-half]]\n");
    return 2;
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

int failed(const std::string& message) {
    std::fprintf(stderr, "nnconvert: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tflite, textPath, weightPath, containerPath;
    bool half = false, containerHalf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--tflite" && hasValue) {
            tflite = argv[++i];
        } else if (arg == "--text" && hasValue) {
            textPath = argv[++i];
        } else if (arg == "--weights" && hasValue) {
            weightPath = argv[++i];
        } else if (arg == "--container" && hasValue) {
            containerPath = argv[++i];
        } else if (arg == "--half") {
            half = true;
        } else if (arg == "--container-half") {
            containerHalf = true;
        } else {
            return usage();
        }
    }
    if (tflite.empty() || textPath.empty() != weightPath.empty() || (textPath.empty() && containerPath.empty()))
        return usage();

    nnconvert::TfliteModel model;
    std::string error;
    if (!nnconvert::ReadTfliteFile(tflite, model, error)) return failed(tflite + ": " + error);

    nnconvert::ConvertedNet net, floatNet;
    nnconvert::ConvertOptions options;
    options.halfWeights = half;
    if (!textPath.empty()) {
        if (!nnconvert::ConvertTflite(model, options, net, error) || !nnconvert::VerifyConverted(net, error))
            return failed(tflite + ": " + error);
    }
    std::vector<uint8_t> container;
    if (!containerPath.empty()) {
        nnconvert::ConvertOptions floatOptions;
        floatOptions.checkValue = !containerHalf;
        if (!nnconvert::ConvertTflite(model, floatOptions, floatNet, error) ||
            !nnconvert::VerifyConverted(floatNet, error) ||
            !nnconvert::WriteConvertedContainer(floatNet, containerHalf, container, error))
            return failed(tflite + ": " + error);
    }
    if (!textPath.empty() && (!writeFile(textPath, net.text.data(), net.text.size()) ||
                              !writeFile(weightPath, net.weights.data(), net.weights.size())))
        return failed("cannot write " + textPath + " or " + weightPath);
    if (!containerPath.empty() && !writeFile(containerPath, container.data(), container.size()))
        return failed("cannot write " + containerPath);

    const nnconvert::ConvertedNet& shown = textPath.empty() ? floatNet : net;
    std::printf("nnconvert: %d layers, %zu weight bytes\n", shown.layerCount, shown.weights.size());
    for (size_t k = 0; k < shown.inputNames.size(); ++k)
        std::printf("  input  %s %s\n", shown.inputNames[k].c_str(), shown.inputShapes[k].text().c_str());
    for (size_t k = 0; k < shown.outputNames.size(); ++k)
        std::printf("  output %s %s\n", shown.outputNames[k].c_str(), shown.outputShapes[k].text().c_str());
    return 0;
}
