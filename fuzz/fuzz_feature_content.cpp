// A feature's "content.json" with the keys every feature shares (requirement,
// targets, processors, numbered image sequences).
#include <cstdint>

#include "effect/base/BaseParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = calv_fuzz::writeInput("content.json", data, size);
    VQE::BaseParser parser;
    parser.parse(path);
    return 0;
}
