#include "effect/api/ApiRecords.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace VQE::api {

namespace {

using Internal = VqeAlgorithmArrayExtParam;
using Word = ::vqe_algorithm_ext_param_st;
using Array = ::vqe_algorithm_array_ext_param_st;

// The public records mirror the engine's part for part: the array form at
// the engine's offsets, the 64-bit form 24 bytes earlier after its
// requirement word.  A part whose place or size drifts breaks the build.
constexpr size_t kWordShift = sizeof(VqeRequirement) - sizeof(uint64_t);
static_assert(kWordShift == 24, "the requirement word is 24 bytes shorter than the engine's requirement");
static_assert(sizeof(VqeRequirementNew_ST) == sizeof(VqeRequirement), "the array requirement keeps the offsets");

#define CALV_SAME_PART(pub, internal)                                                                          \
    static_assert(sizeof(Array::pub) == sizeof(Internal::internal), #pub " has the engine's size");           \
    static_assert(offsetof(Array, pub) == offsetof(Internal, internal), #pub " sits at the engine's offset");  \
    static_assert(std::is_trivially_copyable<decltype(Internal::internal)>::value, #internal " copies as bytes")

#define CALV_SHIFTED_PART(pub, internal)                                                                \
    CALV_SAME_PART(pub, internal);                                                                      \
    static_assert(offsetof(Word, pub) + kWordShift == offsetof(Internal, internal), #pub " sits 24 bytes earlier")

CALV_SAME_PART(face, faceDetectExtParam);
static_assert(offsetof(Word, face) == 0, "the face part opens the record");
static_assert(offsetof(Array, requirement) == offsetof(Internal, requirement), "requirement place");
static_assert(offsetof(Word, requirement) == offsetof(Internal, requirement), "requirement place");
CALV_SHIFTED_PART(code_scan, tarselDetectExtParam);
CALV_SHIFTED_PART(hand, handDetectExtParam);
CALV_SHIFTED_PART(force_detect, forceDetect);
CALV_SHIFTED_PART(hair_color, hairColorDetectExtParam);
CALV_SHIFTED_PART(hdrnet, hdrnetDetectExtParam);
CALV_SHIFTED_PART(pet_face, petFaceDetectExtParam);
CALV_SHIFTED_PART(matting, mattingExtParam);

#undef CALV_SHIFTED_PART
#undef CALV_SAME_PART

template <class Public>
void copyParts(const Public& from, Internal& to) {
    std::memcpy(static_cast<void*>(&to.faceDetectExtParam), &from.face, sizeof(from.face));
    std::memcpy(static_cast<void*>(&to.tarselDetectExtParam), &from.code_scan, sizeof(from.code_scan));
    std::memcpy(static_cast<void*>(&to.handDetectExtParam), &from.hand, sizeof(from.hand));
    to.forceDetect = from.force_detect;
    std::memcpy(static_cast<void*>(&to.hairColorDetectExtParam), &from.hair_color, sizeof(from.hair_color));
    std::memcpy(static_cast<void*>(&to.hdrnetDetectExtParam), &from.hdrnet, sizeof(from.hdrnet));
    // The path is text: it ends inside its array whatever the caller wrote.
    to.hdrnetDetectExtParam.modelPath[sizeof(to.hdrnetDetectExtParam.modelPath) - 1] = '\0';
    std::memcpy(static_cast<void*>(&to.petFaceDetectExtParam), &from.pet_face, sizeof(from.pet_face));
    std::memcpy(static_cast<void*>(&to.mattingExtParam), &from.matting, sizeof(from.matting));
    to.algGraphConfigPath = from.graph_config_path ? from.graph_config_path : "";
}

}  // namespace

VqeRequirement requirementOfWord(uint64_t word) { return requirementOfWords(word, word); }

VqeRequirement requirementOfWords(uint64_t word, uint64_t flags) {
    VqeRequirement r;
    r.algorithmReq = std::bitset<128>(word);
    r.algorithmParam = flags;
    return r;
}

VqeRequirement translate_requirement_array_to_bitset(const VqeRequirementNew_ST& array) {
    VqeRequirement r;
    r.algorithmReq |= std::bitset<128>(array.requirement);
    r.algorithmParam |= array.flags;
    for (int32_t i = 0; array.bits && i < array.count; ++i) r.setAlgorithm(array.bits[i]);
    return r;
}

uint64_t ToULLong(const std::bitset<128>& bits) {
    const std::string text = bits.to_string();
    return std::bitset<64>(text.substr(text.size() - 64)).to_ullong();
}

VQE::vqe_src_texture_st sourceOf(const ::vqe_src_texture_st& source) {
    VQE::vqe_src_texture_st s;
    s.textureId = source.texture;
    s.width = source.width;
    s.height = source.height;
    s.cpuBuffer = source.buffer;
    s.pixelFormat = source.format;
    s.pixelBuffer = static_cast<::platform::cv::PixelBuffer*>(source.native_buffer);
    return s;
}

VQE::vqe_algorithm_param_st paramOf(const ::vqe_algorithm_param_st& param) {
    VQE::vqe_algorithm_param_st p;
    p.time = param.timestamp;
    p.algorithmForce = param.force;
    p.frameSequence = param.frame_sequence;
    p.skinUnifiedInputIndex = param.skin_unified_input_index;
    p.forceDraw = param.force_draw;
    return p;
}

VqeAlgorithmArrayExtParam extParamOf(const ::vqe_algorithm_ext_param_st& param) {
    VqeAlgorithmArrayExtParam out;
    copyParts(param, out);
    out.requirement = VqeRequirement();
    out.requirement.algorithmReq = std::bitset<128>(param.requirement);
    return out;
}

VqeAlgorithmArrayExtParam extParamOf(const ::vqe_algorithm_array_ext_param_st& param) {
    VqeAlgorithmArrayExtParam out;
    copyParts(param, out);
    out.requirement = translate_requirement_array_to_bitset(param.requirement);
    return out;
}

std::vector<std::string> splitModelNames(const std::string& text) {
    if (text.find(';') == std::string::npos) return {text};
    std::vector<std::string> names;
    std::string rest = text + ";";
    size_t at;
    while ((at = rest.find(';')) != std::string::npos && !rest.empty()) {
        names.push_back(rest.substr(0, at));
        rest = rest.substr(at + 1);
    }
    return names;
}

}  // namespace VQE::api
