#pragma once
// Computing layers for whole-network tests: a per-channel scale that reads
// its factors from the weight buffer, and an in-place doubling.  Both take
// their output memory from the network's plan and can be told to refuse the
// next reshape.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"

namespace brevalto::testing {

// "NetScale <name> <bottom> <top> <channels>": out = in * factor[channel].
class NetScale : public Layer {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        p.NextString();
        layer_name_ = p.NextString();
        bottom_blob_name_ = p.NextString();
        top_blob_name_ = p.NextString();
        count_ = p.NextInt();
        return 0;
    }
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
        bottom_blob_ = store->blobs_[bottom_blob_name_ + "_output"];
        const void* w = store->getWeight(scratch_, weights + consumed, count_, 4);
        if (!bottom_blob_ || !w) return 1;
        factors_.assign(static_cast<const float*>(w), static_cast<const float*>(w) + count_);
        consumed += store->getWeightOffset(weights + consumed, count_, 4);
        return 0;
    }
    int Reshape(std::shared_ptr<MemStore>& store) override {
        if (refuse_next_) return refuse_next_ = false, 1;
        ++reshapes_;
        top_blob_.SetBlobShape(bottom_blob_->num_, bottom_blob_->height_, bottom_blob_->width_,
                               bottom_blob_->channel_, 4, 0, 4, kBlobUsagePlanned);
        store->blobs_[top_blob_name_ + "_output"] = &top_blob_;
        return 0;
    }
    int Forward() override {
        ++forwards_;
        const float* in = bottom_blob_->data<float>();
        float* out = top_blob_.data<float>();
        for (int i = 0; i < top_blob_.count_; ++i) out[i] = in[i] * factors_[i % count_];
        return 0;
    }
    int LayerOutputByteNum() override { return top_blob_.byte_count_; }
    void SetOutputMem(void* mem) override { top_blob_.data_ = mem; }

    std::string bottom_blob_name_, top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    Blob top_blob_, scratch_;
    int count_ = 0;
    std::vector<float> factors_;
    int reshapes_ = 0, forwards_ = 0;
    bool refuse_next_ = false;
};

// "NetDouble <name> <bottom> <top>": doubles its input where it lies.
class NetDouble : public NetScale {
public:
    int ParseConfig(const std::string& line) override {
        count_ = 1;
        factors_ = {2.0f};
        StringParser p(line);
        p.NextString();
        layer_name_ = p.NextString();
        bottom_blob_name_ = p.NextString();
        top_blob_name_ = p.NextString();
        return 0;
    }
    int SetParam(std::shared_ptr<MemStore>& store) {
        bottom_blob_ = store->blobs_[bottom_blob_name_ + "_output"];
        return bottom_blob_ ? 0 : 1;
    }
    int Forward() override {
        top_blob_.data_ = bottom_blob_->data_;
        return NetScale::Forward();
    }
    int LayerOutputByteNum() override { return 0; }
    void SetOutputMem(void*) override {}
    bool inPlace() override { return true; }
};

// Registers the two words for the life of the object.
class ScopedNetLayers {
public:
    ScopedNetLayers() {
        RegisterBuiltinLayers();
        old_.emplace_back("NetScale", RegisterLayerType("NetScale", &SetupLayer<NetScale>));
        old_.emplace_back("NetDouble", RegisterLayerType("NetDouble", &SetupLayer<NetDouble>));
    }
    ~ScopedNetLayers() {
        for (auto& [word, fn] : old_) RegisterLayerType(word, fn);
    }

private:
    std::vector<std::pair<std::string, LayerSetupFn>> old_;
};

}  // namespace brevalto::testing
