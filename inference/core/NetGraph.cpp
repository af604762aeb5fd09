#include "inference/core/NetGraph.h"

#include <cstdio>
#include <cstring>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"

namespace brevalto {

namespace {

// The weight encoding chosen by the first line, or -1 when the first line is
// already the count line.
int EncodingOfLine(const std::string& line) {
    if (line.empty() || line[0] < 'A' || line[0] > 'F') return -1;
    const bool sixteen = line.size() >= 3 && line[1] == '1' && line[2] == '6';
    switch (line[0]) {
        case 'A': return 1;
        case 'B': return 2;
        case 'E': return 5;
        case 'F': return sixteen ? 8 : 6;
        default: return sixteen ? 5 : 0;  // C and D
    }
}

// Lines NextLine would still return, counted up to limit.
int64_t LinesLeft(StringParser probe, int64_t limit) {
    int64_t n = 0;
    while (n < limit && !probe.NextLine().empty()) ++n;
    return n;
}

void Say(const char* fmt, const std::string& text) {
    std::printf(fmt, text.c_str());
    std::fflush(stdout);
}

}  // namespace

bool NetGraph::BuildGraph(const char* text, const signed char* weights, std::vector<std::shared_ptr<Layer>>& layers,
                          std::shared_ptr<MemStore>& store, const std::vector<std::string>& outputs,
                          int64_t weight_len) {
    RegisterBuiltinLayers();
    StringParser parser(text);
    std::string line = parser.NextLine();
    const int encoding = EncodingOfLine(line);
    if (encoding >= 0) {
        store->weight_encoding_ = encoding;
        line = parser.NextLine();
    }

    StringParser counts(line);
    const int64_t n_inputs = counts.NextInt();
    const int64_t n_layers = counts.NextInt();
    const int32_t check = counts.NextInt();
    // Counts the text cannot hold are refused before anything is sized by them.
    if (n_inputs <= 0 || n_layers <= 0 || LinesLeft(parser, n_inputs + n_layers) < n_inputs + n_layers) {
        Say("config error!!! %s\n", line);
        return false;
    }

    const size_t total = static_cast<size_t>(n_inputs + n_layers);
    layers.resize(total);
    bottom_names_.resize(total);
    top_names_.assign(total, {});
    layer_names_.clear();
    output_names_ = outputs;
    producer_.clear();
    input_count_ = static_cast<int32_t>(n_inputs);
    store->SetWeightBuffer(weights, weight_len);
    const bool sized = weight_len >= 0;

    for (int64_t i = 0; i < n_inputs; ++i) {
        line = parser.NextLine();
        StringParser tokens(line);
        const std::string first = tokens.NextString();
        InputForm form = InputForm::kLegacy;
        if (first == "DataV2") {
            form = InputForm::kNamed;
            layer_names_.push_back(tokens.NextString());
        } else if (n_inputs == 1) {
            producer_["data"] = 0;
            layer_names_.push_back("data");
        } else {
            layer_names_.push_back(first);
        }
        const LayerSetupFn setup = FindInputType(form);
        if (!setup) {
            Say("Layer not implemented %s\n", line);
            return false;
        }
        store->SetReadingLayer(layer_names_.back());
        LayerSetup s(line, weights, store);
        const int rc = setup(s);
        layers[i] = s.layer;
        if (rc != 0 || !s.layer) return false;
        if (s.layer->Reshape(store) != 0) {
            Say("Layer reshape failed %s\n", line);
            return false;
        }
    }

    const signed char* cursor = weights;
    int64_t used = 0;
    for (int64_t i = n_inputs; i < n_inputs + n_layers; ++i) {
        line = parser.NextLine();
        StringParser tokens(line);
        const std::string word = tokens.NextString();
        const std::string name = tokens.NextString();
        layer_names_.push_back(name);
        const LayerSetupFn setup = FindLayerType(word);
        if (!setup) {
            Say("Layer not implemented %s\n", line);
            return false;
        }
        store->SetReadingLayer(name);
        store->ClearWeightReadFailed();
        LayerSetup s(line, cursor, store);
        const int rc = setup(s);
        layers[i] = s.layer;
        // A refused weight read fails the build even when the layer went on.
        if (rc != 0 || !s.layer || store->WeightReadFailed()) return false;
        if (sized && (s.consumed < 0 || s.consumed > weight_len - used)) {
            std::printf("weight record of layer %s at offset %lld refused: %d bytes taken, %lld left\n", name.c_str(),
                        static_cast<long long>(used), s.consumed, static_cast<long long>(weight_len - used));
            std::fflush(stdout);
            return false;
        }
        if (s.layer->Reshape(store) != 0) {
            Say("Layer reshape failed %s\n", line);
            return false;
        }
        bottom_names_[i] = s.bottoms;
        top_names_[i] = s.tops;
        for (const std::string& top : s.tops) producer_[top] = static_cast<int32_t>(i);
        cursor += s.consumed;
        used += s.consumed;
    }

    weight_len_ = static_cast<int32_t>(used > INT32_MAX ? INT32_MAX : used);
    graph_layers_ = layers;
    if (check != 0) {
        int32_t stored = 0;
        const bool present = cursor && (!sized || weight_len - used >= 4);
        if (present) std::memcpy(&stored, cursor, sizeof stored);
        if (!present || stored != check) {
            std::printf("weight not match net !!!\n");
            std::fflush(stdout);
            return false;
        }
    }
    return true;
}

}  // namespace brevalto
