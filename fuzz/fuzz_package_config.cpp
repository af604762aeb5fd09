// A package's main "config.json", with its sub-links: the input is the
// package's config; a sub-package "sub" beside it holds a fixed one, and a
// sub-link naming the package itself reads the input again.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string package = [] {
        const std::string folder = calv_fuzz::scratchFolder() + "pkg";
        std::filesystem::create_directories(folder + "/sub");
        std::ofstream(folder + "/sub/config.json")
            << R"({"effect": {"Link": [{"type": "2DSticker", "path": "a", "zorder": 1}]}})";
        return folder;
    }();
    calv_fuzz::writeInput("pkg/config.json", data, size);
    VQE::EffectParser parser;
    VQEError error{};
    parser.parse(package, &error);
    return 0;
}
