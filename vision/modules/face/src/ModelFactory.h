#pragma once
// How each network of the face module is described: its entry name in the
// package, output blobs in decoder order, input width and mean; and the
// layer lists of the refinement network's heads that can be skipped.

#include <string>
#include <vector>

namespace vorpa {
namespace face2 {

using ModelType = int;
// 0, 1 eyes (22 points); 2, 3 brows (13); 4 iris (20); 5 lips (64);
// 6 refinement (240); 7 fast refinement (240).
using PartType = int;
// 0 eye closed, 1 pout.
using ActionType = int;

struct ModelConfig {
    std::string name;
    std::string net;                    // embedded description (empty for package models)
    const void* weights = nullptr;      // embedded weights
    int weight_len = 0;
    int input_bits = 0;
    int mean = 0;
    std::vector<std::string> input_names;
    std::vector<std::string> output_names;
    int embedded = 0;
    std::string key;
    bool decoded = false;

    // The description, decoded once with the key when embedded.
    const std::string& Net();
};

class ModelFactory {
public:
    static ModelConfig GetModelConfig(ModelType type);
    static ModelConfig GetPartConfig(PartType kind);
    static ModelConfig GetActionConfig(ActionType kind);
    static ModelType PartModelType(PartType kind);
    // Points of a part kind, 0 for an unknown kind.
    static int PartPoints(PartType kind);
    static void BuildConfig(ModelConfig& config, const std::string& name, const std::vector<std::string>& outputs,
                            int input_bits, int mean, const std::vector<std::string>& inputs, int embedded);
};

namespace align {
namespace SkipLayers {
// The refinement network's mouth head (first 17) and face head (last 28).
extern const std::vector<std::string> extra_skip_layers;
// The fast refinement network's mouth head.
extern const std::vector<std::string> fastextra_skip_layers;
}  // namespace SkipLayers
}  // namespace align

}  // namespace face2
}  // namespace vorpa
