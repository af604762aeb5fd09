#pragma once
// Runs layers of the CPU engine the way the network does, under watch:
// inputs live in heap buffers of exactly their size (the sanitizer build
// catches any read past them), every output handed out is framed by guard
// bytes checked after each Forward, and what a layer prints is captured.
//
// One case is one description line: Build makes the layer through the
// builder's type table (setup, SetParam, Reshape), Run hands out memory as
// the network does and calls Forward.  BuildNet does the same for a whole
// description text through the graph builder.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/core/MemStore.h"
#include "inference/core/Net.h"

namespace brevalto::testing {

// A buffer with guard bytes on both sides of its payload.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xA7;
    explicit GuardedBuffer(size_t bytes);
    void* data() { return bytes_.get() + kGuard; }
    size_t size() const { return size_; }
    bool Intact() const;

private:
    size_t size_;
    std::unique_ptr<unsigned char[]> bytes_;
};

class LayerHarness {
public:
    LayerHarness();
    ~LayerHarness();

    // Registers name + "_output": a blob of the given shape whose data is a
    // copy of values in an exact-size heap buffer (usage 1: the blob's own
    // storage, as a constant's output has).
    template <class T>
    Blob& AddInput(const std::string& name, int n, int h, int w, int c, int fl, const std::vector<T>& values,
                   BlobUsage usage = kBlobUsagePlanned) {
        Blob& b = NewInput(name, n, h, w, c, static_cast<int>(sizeof(T)), fl, usage, values.size() * sizeof(T));
        if (!values.empty()) std::memcpy(b.data_, values.data(), values.size() * sizeof(T));
        return b;
    }

    // Builds one layer from its line; the code of setup or Reshape (0 when
    // both succeed).
    int Build(const std::string& line);
    // The same with a weight buffer of exactly these bytes (reads are checked
    // against its end); consumed() is what the layer reported taking.
    int Build(const std::string& line, const std::vector<signed char>& weights);
    // As Build, with the layer's data at weights, unbounded (which must
    // outlive the layer's setup); consumed() is the byte count the layer took.
    int BuildWithWeights(const std::string& line, const signed char* weights);
    int consumed() const { return consumed_; }
    // Hands the layer its output memory (none in place or for shape-inference
    // layers) and runs Forward; its result.  Guards are checked afterwards.
    int Run();
    // Reshape with the store again (as a network does after a new input size).
    int Reshape();

    // Builds a whole description text with the graph builder; true on success.
    bool BuildNet(const std::string& text, const std::vector<std::string>& outputs);
    // Reshapes every layer, hands out guarded memory to every input and
    // output, copies the given inputs in and runs every layer in order.
    // False when a guard was damaged (named in printed()).
    template <class T>
    void SetNetInput(const std::string& name, const std::vector<T>& values) {
        auto& v = net_inputs_[name];
        v.resize(values.size() * sizeof(T));
        if (!values.empty()) std::memcpy(v.data(), values.data(), v.size());
    }
    bool RunNet();

    Layer* layer() const { return layer_.get(); }
    template <class L>
    L* as() const { return dynamic_cast<L*>(layer_.get()); }
    // The blob registered as name + "_output" (null when none).
    Blob* Output(const std::string& name) const;
    // The first output the last Build reported.
    Blob* Output() const;
    template <class T>
    std::vector<T> Values(const Blob* b) const {
        std::vector<T> out;
        if (b && b->data_ && b->count_ > 0) {
            out.resize(static_cast<size_t>(b->count_));
            std::memcpy(out.data(), b->data_, out.size() * sizeof(T));
        }
        return out;
    }
    template <class T>
    std::vector<T> Values() const { return Values<T>(Output()); }

    bool GuardsIntact() const;
    const std::string& printed() const { return printed_; }

    Net net_;
    std::shared_ptr<MemStore> store_;
    std::vector<std::shared_ptr<Layer>> layers_;  // of BuildNet

private:
    Blob& NewInput(const std::string& name, int n, int h, int w, int c, int type, int fl, BlobUsage usage,
                   size_t bytes);
    void Capture();
    void Release();
    int Give(Layer& layer);

    std::shared_ptr<Layer> layer_;
    std::vector<std::string> tops_;
    std::vector<std::unique_ptr<Blob>> inputs_;
    std::vector<std::unique_ptr<unsigned char[]>> input_bytes_;
    std::vector<std::unique_ptr<GuardedBuffer>> outputs_;
    std::map<std::string, std::vector<unsigned char>> net_inputs_;
    std::vector<std::string> input_names_;
    std::string printed_;
    bool capturing_ = false;
    int consumed_ = 0;
    std::vector<signed char> weights_;
};

}  // namespace brevalto::testing
