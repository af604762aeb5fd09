#pragma once
// Conversions between the public detection records and the engine's own.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/VqeRequirement.h"

namespace VQE::api {

// The 64-bit form: the word as bits 0 to 63 and as the flags.
VqeRequirement requirementOfWord(uint64_t word);
// The two-word form: bits 0 to 63 and the flags.
VqeRequirement requirementOfWords(uint64_t word, uint64_t flags);
// The array form: words OR-ed in, then each listed bit (out of range: nothing).
// The caller has checked that a positive count comes with numbers.
VqeRequirement translate_requirement_array_to_bitset(const VqeRequirementNew_ST& array);
// Bits 0 to 63 of the set, read back from its text of 128 digits.
uint64_t ToULLong(const std::bitset<128>& bits);

VQE::vqe_src_texture_st sourceOf(const ::vqe_src_texture_st& source);
VQE::vqe_algorithm_param_st paramOf(const ::vqe_algorithm_param_st& param);

// The engine's extra-parameter record from either public form.
VqeAlgorithmArrayExtParam extParamOf(const ::vqe_algorithm_ext_param_st& param);
VqeAlgorithmArrayExtParam extParamOf(const ::vqe_algorithm_array_ext_param_st& param);

// A ";"-separated list of model names: without ";" the whole text; otherwise
// every text before a ";" (an empty one too), a final ";" being implied.
std::vector<std::string> splitModelNames(const std::string& text);

}  // namespace VQE::api
