// A CPU network's description text with its layer lines, and its weight
// buffer: the graph builder and every layer's line parser, then the layers'
// reshape to a second input size and one forward pass.
//
// Input: the description text, a NUL byte, then the weight bytes (no NUL:
// the whole input is the text and the weights are empty).  Texts with a
// number above kMaxNumber are skipped: a small network reaches every line
// form, and a large one only spends the run on memory (the size limits have
// their own tests).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "inference/core/Thrustor.h"

namespace {

constexpr long kMaxNumber = 64;

// True when every decimal run of the text stays at or below kMaxNumber.
bool NumbersSmall(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] == '0') ++j;
        size_t k = j;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        if (k - j > 2 || (k > j && std::strtol(text.substr(j, k - j).c_str(), nullptr, 10) > kMaxNumber)) return false;
        i = k;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const auto* begin = reinterpret_cast<const char*>(data);
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, size));
    const std::string text(begin, nul ? static_cast<size_t>(nul - begin) : size);
    if (!NumbersSmall(text)) return 0;
    const size_t weight_at = nul ? static_cast<size_t>(nul - begin) + 1 : size;
    // The weights in a buffer of exactly their size (a read past it is seen).
    std::vector<signed char> weights(data + weight_at, data + size);
    weights.shrink_to_fit();
    const signed char* w = weights.empty() ? reinterpret_cast<const signed char*>("") : weights.data();

    brevalto::Thrustor net;
    if (net.CreateNet(text.c_str(), w, static_cast<int64_t>(weights.size()), {}) != 0) return 0;
    net.VerifyNetParamters();
    // Fill the input, run, then again at another size.
    for (int pass = 0; pass < 2; ++pass) {
        const brevalto::LayerOutput in = brevalto::ThrustorGetInput(&net);
        const int64_t count = int64_t{in.num} * in.height * in.width * in.channel;
        if (in.data && count > 0 && in.type > 0 && count * in.type <= (1 << 22))
            std::memset(in.data, 0x11, static_cast<size_t>(count * in.type));
        net.Inference();
        const brevalto::LayerOutput out = net.getOutput();
        volatile uint8_t sink = 0;
        const int64_t out_bytes = int64_t{out.num} * out.height * out.width * out.channel * out.type;
        if (out.data && out_bytes > 0 && out_bytes <= (1 << 22))
            for (int64_t i = 0; i < out_bytes; ++i) sink = sink ^ static_cast<const uint8_t*>(out.data)[i];
        if (pass == 0 && net.ReInferShape(3, 5) != 0) break;
    }
    return 0;
}
