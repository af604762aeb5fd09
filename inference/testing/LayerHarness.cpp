#include "inference/testing/LayerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "inference/core/LayerRegistry.h"
#include "inference/core/NetGraph.h"
#include "inference/core/StringParser.h"

namespace brevalto::testing {

GuardedBuffer::GuardedBuffer(size_t bytes) : size_(bytes), bytes_(new unsigned char[bytes + 2 * kGuard]) {
    std::memset(bytes_.get(), kPattern, bytes + 2 * kGuard);
}

bool GuardedBuffer::Intact() const {
    for (size_t i = 0; i < kGuard; ++i) {
        if (bytes_[i] != kPattern || bytes_[kGuard + size_ + i] != kPattern) return false;
    }
    return true;
}

LayerHarness::LayerHarness() : store_(std::make_shared<MemStore>()) { RegisterBuiltinLayers(); }

LayerHarness::~LayerHarness() {
    // Layers hold pointers into the inputs: they go first.
    layer_.reset();
    layers_.clear();
}

void LayerHarness::Capture() {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    capturing_ = true;
}

void LayerHarness::Release() {
    if (!capturing_) return;
    std::fflush(stdout);
    printed_ += ::testing::internal::GetCapturedStdout();
    capturing_ = false;
}

Blob& LayerHarness::NewInput(const std::string& name, int n, int h, int w, int c, int type, int fl, BlobUsage usage,
                             size_t bytes) {
    auto blob = std::make_unique<Blob>();
    if (usage == kBlobUsageShapeInfer) {
        blob->SetBlobShape(n, h, w, c, type, fl, 4, usage);
    } else {
        blob->SetBlobShape(n, h, w, c, type, fl, 4, kBlobUsagePlanned);
        const size_t size = std::max<size_t>(bytes, static_cast<size_t>(blob->byte_count_));
        input_bytes_.emplace_back(new unsigned char[size > 0 ? size : 1]);
        blob->data_ = input_bytes_.back().get();
    }
    blob->name_ = name;
    store_->blobs_[name + "_output"] = blob.get();
    inputs_.push_back(std::move(blob));
    return *inputs_.back();
}

int LayerHarness::Build(const std::string& line, const std::vector<signed char>& weights) {
    weights_ = weights;
    if (weights_.empty()) weights_.push_back(0);  // a valid pointer for an empty buffer
    store_->SetWeightBuffer(weights_.data(), static_cast<int64_t>(weights.size()));
    store_->ClearWeightReadFailed();
    const int rc = BuildWithWeights(line, weights_.data());
    store_->SetWeightBuffer(nullptr, -1);
    if (rc == 0 && store_->WeightReadFailed()) return -1;
    return rc;
}

int LayerHarness::Build(const std::string& line) { return BuildWithWeights(line, nullptr); }

int LayerHarness::BuildWithWeights(const std::string& line, const signed char* weights) {
    printed_.clear();
    consumed_ = 0;
    StringParser p(line);
    const std::string word = p.NextString();
    const LayerSetupFn setup = FindLayerType(word);
    if (!setup) {
        printed_ = "no layer type " + word;
        return -1;
    }
    Capture();
    LayerSetup s(line, weights, store_);
    int rc = setup(s);
    consumed_ = s.consumed;
    layer_ = s.layer;
    tops_ = s.tops;
    if (rc == 0 && layer_) rc = layer_->Reshape(store_);
    Release();
    return rc;
}

int LayerHarness::Reshape() {
    Capture();
    const int rc = layer_->Reshape(store_);
    Release();
    return rc;
}

int LayerHarness::Give(Layer& layer) {
    if (layer.ShapeInferOp() || layer.inPlace()) return 0;
    const int bytes = layer.LayerOutputByteNum();
    outputs_.push_back(std::make_unique<GuardedBuffer>(static_cast<size_t>(std::max(bytes, 1))));
    layer.SetOutputMem(outputs_.back()->data());
    return bytes;
}

int LayerHarness::Run() {
    layer_->net_ = &net_;
    Give(*layer_);
    Capture();
    const int rc = layer_->Forward();
    Release();
    return rc;
}

Blob* LayerHarness::Output(const std::string& name) const {
    auto it = store_->blobs_.find(name + "_output");
    return it == store_->blobs_.end() ? nullptr : it->second;
}

Blob* LayerHarness::Output() const { return tops_.empty() ? nullptr : Output(tops_[0]); }

bool LayerHarness::GuardsIntact() const {
    return std::all_of(outputs_.begin(), outputs_.end(), [](const auto& g) { return g->Intact(); });
}

bool LayerHarness::BuildNet(const std::string& text, const std::vector<std::string>& outputs) {
    printed_.clear();
    NetGraph graph;
    Capture();
    const bool ok = graph.BuildGraph(text.c_str(), nullptr, layers_, store_, outputs, 0);
    Release();
    input_names_.assign(graph.layer_names_.begin(),
                        graph.layer_names_.begin() + std::min<size_t>(graph.input_count_, graph.layer_names_.size()));
    return ok;
}

bool LayerHarness::RunNet() {
    Capture();
    for (auto& l : layers_) {
        l->net_ = &net_;
        l->Reshape(store_);
    }
    for (size_t i = 0; i < layers_.size(); ++i) {
        Give(*layers_[i]);
        if (i < input_names_.size()) {
            auto it = net_inputs_.find(input_names_[i]);
            if (it != net_inputs_.end()) {
                const size_t n = std::min(it->second.size(), outputs_.back()->size());
                std::memcpy(outputs_.back()->data(), it->second.data(), n);
            }
        }
    }
    bool intact = true;
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i]->ShapeInferOp() || layers_[i]->skip_) continue;
        layers_[i]->Forward();
        if (!GuardsIntact()) {
            std::printf("guard damaged after layer %s\n", layers_[i]->layer_name_.c_str());
            intact = false;
            break;
        }
    }
    Release();
    return intact;
}

}  // namespace brevalto::testing
