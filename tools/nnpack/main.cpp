// nnpack: writes a model container from a network description text and a
// weight file.
//
//   nnpack --text net.txt --weights weights.bin --out model.bin
//          [--version N] [--clear] [--key 16-hex-digits] [--no-digest]
//          [--fp16] [--fp16-trailer]
//
// --clear writes the text unscrambled (version 3 and above: key section of
// length 0); --fp16 writes float32 weights as half floats behind the text's
// fp16 marker, --fp16-trailer keeps the last 4 weight bytes as they are.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/nnpack/ContainerWriter.h"

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: nnpack --text FILE --weights FILE --out FILE [--version N] [--clear] [--key HEX16] "
                 "[--no-digest] [--fp16] [--fp16-trailer]\n");
    return 2;
}

bool parseKey(const char* hex, std::array<uint8_t, 8>& key) {
    if (std::strlen(hex) != 16) return false;
    for (int i = 0; i < 8; ++i) {
        char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
        char* end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end != 0) return false;
        key[i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string textPath, weightPath, outPath;
    nnpack::ContainerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--text" && hasValue) {
            textPath = argv[++i];
        } else if (arg == "--weights" && hasValue) {
            weightPath = argv[++i];
        } else if (arg == "--out" && hasValue) {
            outPath = argv[++i];
        } else if (arg == "--version" && hasValue) {
            options.version = std::atoi(argv[++i]);
        } else if (arg == "--key" && hasValue) {
            if (!parseKey(argv[++i], options.key)) return usage();
        } else if (arg == "--clear") {
            options.keySectionLength = 0;
        } else if (arg == "--no-digest") {
            options.digest = false;
        } else if (arg == "--fp16") {
            options.fp16 = true;
        } else if (arg == "--fp16-trailer") {
            options.fp16 = true;
            options.fp16Trailer = true;
        } else {
            return usage();
        }
    }
    if (textPath.empty() || weightPath.empty() || outPath.empty()) return usage();
    std::vector<uint8_t> textBytes, weights;
    if (!readFile(textPath, textBytes)) {
        std::fprintf(stderr, "nnpack: cannot read %s\n", textPath.c_str());
        return 1;
    }
    if (!readFile(weightPath, weights)) {
        std::fprintf(stderr, "nnpack: cannot read %s\n", weightPath.c_str());
        return 1;
    }
    std::string error;
    const std::vector<uint8_t> container =
        nnpack::WriteContainer(std::string(textBytes.begin(), textBytes.end()), weights, options, &error);
    if (container.empty()) {
        std::fprintf(stderr, "nnpack: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    if (!out) {
        std::fprintf(stderr, "nnpack: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
