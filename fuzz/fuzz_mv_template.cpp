// A music-video template folder: "template.json", then (after the first zero
// byte, when there is one) "preprocess.json"; a parsed template is also
// instantiated for two pictures, cut into time ranges and described.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const bool configWritten = [] {
        const char config[] = "{}";
        calv_fuzz::writeInput("config.json", reinterpret_cast<const uint8_t*>(config), sizeof(config) - 1);
        return true;
    }();
    (void)configWritten;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t first = split ? static_cast<size_t>(split - data) : size;
    calv_fuzz::writeInput("template.json", data, first);
    const size_t rest = split ? size - first - 1 : 0;
    calv_fuzz::writeInput("preprocess.json", split ? split + 1 : data, rest);

    std::string dir = calv_fuzz::scratchFolder();
    dir.pop_back();
    VQE::MVTemplateSt t;
    t.templatePath = dir;
    if (!VQE::VQEMVParser::parseTemplateWithPath(dir, &t)) return 0;
    const std::vector<vqe_mv_resource_base_info_st> pictures = {
        {const_cast<char*>("/a.png"), const_cast<char*>("img"), 0},
        {const_cast<char*>("/b.mp4"), const_cast<char*>("video"), 0}};
    VQE::MVDescriptor d;
    VQE::VQEMVParser::generateMVDescriptorWithResource(t, pictures.data(), 2, d);
    std::vector<double> ranges;
    VQE::VQEMVParser::getTimeRanges(ranges, d);
    VQE::VQEMVParser::appendAlgorithmInfos(d);
    vqe_mv_info_st info{};
    VQE::VQEMVParser::generateMVInfo(dir.c_str(), d, &info);
    VQE::VQEMVParser::releaseMVInfoEntries(&info);
    return 0;
}
