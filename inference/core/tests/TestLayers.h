#pragma once
// Small layers that exercise the builder: named and older-form inputs, a
// weight-reading layer, a store-only layer, a multi-input/-output layer, and
// layers that fail in SetParam, in Reshape or that ignore a refused read.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"

namespace brevalto::testing {

// "DataV2 <name> <n> <h> <w> <c> <type>" or an older form "<any> <n> <h> <w> <c>".
class TestInput : public Layer {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        const std::string first = p.NextString();
        top_blob_name_ = first == "DataV2" ? p.NextString() : "data";
        layer_name_ = top_blob_name_;
        n_ = p.NextInt();
        h_ = p.NextInt();
        w_ = p.NextInt();
        c_ = p.NextInt();
        top_type_ = first == "DataV2" ? p.NextInt() : 4;
        return 0;
    }
    int Reshape(std::shared_ptr<MemStore>& store) override {
        top_blob_.SetBlobShape(n_, h_, w_, c_, top_type_, 0, 4, kBlobUsagePlanned);
        store->blobs_[top_blob_name_ + "_output"] = &top_blob_;
        return 0;
    }
    std::string top_blob_name_;
    Blob top_blob_;
    int n_ = 0, h_ = 0, w_ = 0, c_ = 0, top_type_ = 4;
};

// "TestRelu <name> <bottom> <top>": no weights.
class TestRelu : public Layer {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        ParseNames(p);
        return 0;
    }
    int SetParam(std::shared_ptr<MemStore>& store) {
        bottom_blob_ = store->blobs_[bottom_blob_name_ + "_output"];
        if (!bottom_blob_) std::printf("%s: no input %s\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        return bottom_blob_ ? 0 : kStatusBlobNotFound;
    }
    int Reshape(std::shared_ptr<MemStore>& store) override {
        if (refuse_reshape_) return 1;
        top_blob_.SetBlobShape(bottom_blob_->Num(), bottom_blob_->Height(), bottom_blob_->Width(),
                               bottom_blob_->Channel(), 4, 0, bottom_blob_->dims_, kBlobUsagePlanned);
        store->blobs_[top_blob_name_ + "_output"] = &top_blob_;
        return 0;
    }
    std::string bottom_blob_name_, top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    Blob top_blob_;
    bool refuse_reshape_ = false;

protected:
    void ParseNames(StringParser& p) {
        p.NextString();
        layer_name_ = p.NextString();
        bottom_blob_name_ = p.NextString();
        top_blob_name_ = p.NextString();
    }
};

// "TestScale <name> <bottom> <top> <count>": reads count float weights.
class TestScale : public TestRelu {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        ParseNames(p);
        count_ = p.NextInt();
        return 0;
    }
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
        if (int rc = TestRelu::SetParam(store)) return rc;
        const void* w = store->getWeight(scratch_, weights + consumed, count_, 4);
        if (!w) return 1;
        values_.assign(static_cast<const float*>(w), static_cast<const float*>(w) + count_);
        consumed += store->getWeightOffset(weights + consumed, count_, 4);
        return 0;
    }
    Blob scratch_;
    int count_ = 0;
    std::vector<float> values_;
};

// "TestStrict <name> <bottom> <top> <k>": the parse refuses k <= 0, as a
// layer refuses a kernel size it would divide by.
class TestStrict : public TestRelu {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        ParseNames(p);
        k_ = p.NextInt();
        if (k_ > 0) return 0;
        std::printf("%s parameters error: k %d\n", layer_name_.c_str(), k_);
        return 4;
    }
    // The form that also needs the input's shape while parsing.
    int ParseWithStore(const std::string& line, std::shared_ptr<MemStore>& store) {
        if (const int rc = ParseConfig(line)) return rc;
        return store->blobs_[bottom_blob_name_ + "_output"] ? 0 : kStatusBlobNotFound;
    }
    int k_ = 0;
};

// A layer whose Reshape refuses the shapes it gets.
class TestRefuse : public TestRelu {
public:
    TestRefuse() { refuse_reshape_ = true; }
};

// "TestSplit <name> <bottom...> : <top...>": several inputs and outputs.
class TestSplit : public Layer {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        p.NextString();
        layer_name_ = p.NextString();
        std::vector<std::string>* to = &bottom_blob_names_;
        for (std::string t = p.NextString(); !t.empty(); t = p.NextString()) {
            if (t == ":") to = &top_blobs_;
            else to->push_back(t);
        }
        return 0;
    }
    int SetParam(std::shared_ptr<MemStore>&) { return 0; }
    int Reshape(std::shared_ptr<MemStore>& store) override {
        outputs_.resize(top_blobs_.size());
        for (size_t i = 0; i < top_blobs_.size(); ++i) {
            outputs_[i] = std::make_unique<Blob>();
            store->blobs_[top_blobs_[i] + "_output"] = outputs_[i].get();
        }
        return 0;
    }
    std::vector<std::string> bottom_blob_names_, top_blobs_;
    std::vector<std::unique_ptr<Blob>> outputs_;
};

// "TestSloppy <name> <bytes>": takes bytes raw, ignores a refused read and
// reports success.
class TestSloppy : public Layer {
public:
    int ParseConfig(const std::string& line) override {
        StringParser p(line);
        p.NextString();
        layer_name_ = p.NextString();
        bytes_ = p.NextInt();
        return 0;
    }
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
        store->ReadRaw(weights + consumed, bytes_, 1);
        consumed += bytes_;
        return 0;
    }
    int bytes_ = 0;
};

// "TestGreedy <name> <bytes>": claims bytes without reading them.
class TestGreedy : public TestSloppy {
public:
    int SetParam(const signed char*, int& consumed, std::shared_ptr<MemStore>&) {
        consumed += bytes_;
        return 0;
    }
};

// Registers the test words (and both input forms) for the life of the object,
// restoring what was there before.
class ScopedTestLayers {
public:
    ScopedTestLayers() {
        RegisterBuiltinLayers();
        named_ = RegisterInputType(InputForm::kNamed, &SetupLayer<TestInput>);
        legacy_ = RegisterInputType(InputForm::kLegacy, &SetupLayer<TestInput>);
        add("TestScale", &SetupLayer<TestScale>);
        add("TestRelu", &SetupLayer<TestRelu>);
        add("TestRefuse", &SetupLayer<TestRefuse>);
        add("TestSplit", &SetupLayer<TestSplit>);
        add("TestSloppy", &SetupLayer<TestSloppy>);
        add("TestGreedy", &SetupLayer<TestGreedy>);
        add("TestStrict", &SetupLayer<TestStrict, true>);
        add("TestStrictStore", &SetupLayerParsedBy<TestStrict, &TestStrict::ParseWithStore>);
        add("TestLax", &SetupLayer<TestStrict>);
    }
    ~ScopedTestLayers() {
        RegisterInputType(InputForm::kNamed, named_);
        RegisterInputType(InputForm::kLegacy, legacy_);
        for (auto& [word, old] : replaced_) RegisterLayerType(word, old);
    }

private:
    void add(const std::string& word, LayerSetupFn fn) { replaced_.emplace_back(word, RegisterLayerType(word, fn)); }
    LayerSetupFn named_ = nullptr, legacy_ = nullptr;
    std::vector<std::pair<std::string, LayerSetupFn>> replaced_;
};

}  // namespace brevalto::testing
