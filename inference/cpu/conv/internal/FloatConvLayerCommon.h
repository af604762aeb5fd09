#pragma once
// What the float convolution layers that own their weights share: reading
// their line, the type checks of their parameters and freeing their weights.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "inference/core/Blob.h"
#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto::floatconv {

// Reads "Type name f0 .. f(count-1) bottom top" into the layer: the fields
// at bias_at and bias_at + 1 are use_bias and relu, the others go to fields.
inline void ParseLine(const std::string& line, std::string& name, int32_t* const* fields, int count, int bias_at,
                      bool& use_bias, bool& relu, std::string& bottom, std::string& top) {
    StringParser p(line);
    p.NextString();
    name = p.NextString();
    for (int i = 0; i < count; ++i) {
        const int32_t v = p.NextInt();
        if (i == bias_at)
            use_bias = v != 0;
        else if (i == bias_at + 1)
            relu = v != 0;
        else
            *fields[i] = v;
    }
    bottom = p.NextString();
    top = p.NextString();
}

// The layer's input, or null after a line naming it.
inline Blob* FindInput(MemStore& store, const std::string& layer, const std::string& bottom) {
    Blob* blob = FindOutputBlob(store, bottom);
    if (!blob) std::printf("%s can not find layer name = %s !!!\n", layer.c_str(), bottom.c_str());
    return blob;
}

// The type checks every float layer starts its problem list with.
inline const char* TypeProblem(int32_t weight_type, int32_t top_type, int32_t bottom_type, bool use_bias,
                               int32_t bias_type) {
    if (weight_type != 4 || top_type != 4) return "weights and output must be float (type 4)";
    if (bottom_type != 4) return "the input must be float (type 4)";
    if (use_bias && bias_type != 4) return "the bias must be float (type 4)";
    return nullptr;
}

// Frees the layer's weight and bias blobs.
inline void ReleaseWeights(const std::weak_ptr<MemStore>& owner, const std::string& layer, Blob*& weight,
                           Blob*& bias) {
    // No later lookup may find blobs that are gone.
    if (auto store = owner.lock()) {
        for (const auto& entry :
             {std::make_pair(layer + "_weight_blob", weight), std::make_pair(layer + "_bias_blob", bias)}) {
            auto it = store->blobs_.find(entry.first);
            if (it != store->blobs_.end() && it->second == entry.second) store->blobs_.erase(it);
        }
    }
    delete weight;
    delete bias;
    weight = bias = nullptr;
}

}  // namespace brevalto::floatconv
