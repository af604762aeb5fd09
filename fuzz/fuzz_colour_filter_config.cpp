// A colour filter folder's "config.json".
#include <cstdint>

#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    calv_fuzz::writeInput("config.json", data, size);
    VQE::VQEGlobalFilterParserV2 parser;
    VQE::vqe_filter_color_filter_st record;
    parser.parseFilter(calv_fuzz::scratchFolder(), &record);
    return 0;
}
