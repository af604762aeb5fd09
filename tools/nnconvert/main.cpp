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
//
// Adapters (see usage()) give the network the input and outputs a vision
// module expects.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/nnconvert/GraftFile.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: nnconvert --tflite FILE [--text FILE --weights FILE [--half]] "
                 "[--container FILE [--container-half]]\n"
                 "         [--input-form int8|int16|float [--input-fl N] [--input-scale S] [--input-offset O] [--bgr]\n"
                 "          [--input-name NAME]]\n"
                 "         [--keep NAME [--rename NEW] [--gather I,J,...] [--sigmoid]\n"
                 "          [--cast int8|int16 --output-fl N]]...\n"
                 "         [--graft FILE]\n"
                 "\n"
                 "  --input-form   the input blob's element type as the module writes it; integers are cast to float.\n"
                 "                 The model then sees S * value + O (defaults 1 and 0), in RGB order even when --bgr\n"
                 "                 says the module writes BGR.  S and O go into the first convolution, which must\n"
                 "                 alone read the input (behind at most a zero padding of rows and columns).  As O\n"
                 "                 becomes a bias, zero-padded border pixels count as 0 rather than O: outputs near\n"
                 "                 the border differ from the model's.  --input-name renames the input blob.\n"
                 "  --keep         keeps this model output or computed tensor (repeatable); other outputs and what only\n"
                 "                 they need are dropped.  --rename, --gather (channels in their new order), --sigmoid,\n"
                 "                 --cast with --output-fl (integers of value * 2^N, truncated and saturated) apply\n"
                 "                 to the last --keep, in the order gather, sigmoid, cast.\n"
                 "  --graft        a JSON file that sets all adapters at once, and adds an input resize, logarithms of\n"
                 "                 chosen channels and linear steps (1x1 convolutions) on outputs, and constant\n"
                 "                 outputs; it cannot be combined with the adapter options above.\n");
    return 2;
}

bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0';
}

bool ParseType(const std::string& text, int32_t& out) {
    if (text == "int8") out = 1;
    else if (text == "int16") out = 2;
    else if (text == "float") out = 4;
    else return false;
    return true;
}

bool ParseList(const std::string& text, std::vector<int32_t>& out) {
    out.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t v;
        if (!ParseInt(item.c_str(), v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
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

// A half-float container stores every number of the weight buffer as a
// half, the constants of the steps included: the int16 saturation bound
// 32767 becomes 32768, which wraps, and the logarithms' floor (the smallest
// normal float) becomes 0, whose logarithm is -inf.  False, with a message,
// when the adapters need such a number.
bool HalfContainerKeeps(const nnconvert::ConvertOptions& adapters) {
    const char* lost = nullptr;
    for (const nnconvert::OutputAdapter& o : adapters.outputs) {
        if (o.castType == 2) lost = "an int16 cast exact";
        else if (!o.logChannels.empty()) lost = "the floor of a logarithm";
        if (lost) break;
    }
    for (const nnconvert::ConvertOptions::Constant& c : adapters.constants)
        if (!lost && c.castType == 2) lost = "an int16 cast exact";
    if (lost) std::fprintf(stderr, "nnconvert: --container-half cannot keep %s\n", lost);
    return lost == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tflite, textPath, weightPath, containerPath, graftPath;
    bool half = false, containerHalf = false;
    nnconvert::InputAdapter input;
    std::vector<nnconvert::OutputAdapter> outputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        nnconvert::OutputAdapter* last = outputs.empty() ? nullptr : &outputs.back();
        if (arg == "--input-form" && hasValue) {
            input.enabled = true;
            if (!ParseType(argv[++i], input.elementType)) return usage();
        } else if (arg == "--input-fl" && hasValue) {
            if (!ParseInt(argv[++i], input.fraction)) return usage();
        } else if (arg == "--input-scale" && hasValue) {
            if (!ParseFloat(argv[++i], input.scale)) return usage();
        } else if (arg == "--input-offset" && hasValue) {
            if (!ParseFloat(argv[++i], input.offset)) return usage();
        } else if (arg == "--input-name" && hasValue) {
            input.name = argv[++i];
        } else if (arg == "--bgr") {
            input.bgr = true;
        } else if (arg == "--keep" && hasValue) {
            outputs.emplace_back();
            outputs.back().name = argv[++i];
        } else if (arg == "--rename" && hasValue && last) {
            last->rename = argv[++i];
        } else if (arg == "--gather" && hasValue && last) {
            if (!ParseList(argv[++i], last->gather)) return usage();
        } else if (arg == "--sigmoid" && last) {
            last->sigmoid = true;
        } else if (arg == "--cast" && hasValue && last) {
            if (!ParseType(argv[++i], last->castType)) return usage();
        } else if (arg == "--output-fl" && hasValue && last) {
            if (!ParseInt(argv[++i], last->fraction)) return usage();
        } else if (arg == "--graft" && hasValue) {
            graftPath = argv[++i];
        } else if (arg == "--tflite" && hasValue) {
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
    nnconvert::ConvertOptions cliAdapters;
    cliAdapters.outputs = outputs;
    if (containerHalf && !HalfContainerKeeps(cliAdapters)) return 2;
    // Scale, offset or colour order without a form would silently do nothing.
    if (!input.enabled &&
        (input.bgr || input.scale != 1.0f || input.offset != 0.0f || input.fraction != 0 || !input.name.empty()))
        return usage();

    // The graft replaces the adapter options: mixing them would leave
    // unclear which one wins.
    if (!graftPath.empty() && (input.enabled || !outputs.empty() || input.bgr || input.scale != 1.0f ||
                               input.offset != 0.0f || input.fraction != 0 || !input.name.empty()))
        return usage();

    nnconvert::TfliteModel model;
    std::string error;
    nnconvert::ConvertOptions adapters;
    adapters.input = input;
    adapters.outputs = outputs;
    if (!graftPath.empty()) {
        if (!nnconvert::ReadGraftFile(graftPath, adapters, error)) return failed(error);
        if (containerHalf && !HalfContainerKeeps(adapters)) return 2;
    }
    if (!nnconvert::ReadTfliteFile(tflite, model, error)) return failed(tflite + ": " + error);

    nnconvert::ConvertedNet net, floatNet;
    nnconvert::ConvertOptions options = adapters;
    options.halfWeights = half;
    if (!textPath.empty()) {
        if (!nnconvert::ConvertTflite(model, options, net, error) || !nnconvert::VerifyConverted(net, error))
            return failed(tflite + ": " + error);
    }
    std::vector<uint8_t> container;
    if (!containerPath.empty()) {
        nnconvert::ConvertOptions floatOptions = adapters;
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
