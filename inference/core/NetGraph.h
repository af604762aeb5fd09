#pragma once
// Builds a network's layers from its description text and weight buffer and
// records which layer reads and writes which blob, for the memory planner.
//
// Text: an optional weight-encoding line (first character 'A' to 'F'), a
// count line "N M [K]", N input lines, then M layer lines "<type> <name> ...".
// Messages go to standard output, one line each.  A failed build leaves the
// layers created so far in the list and the blobs registered so far in the
// store.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brevalto {

class Layer;
class MemStore;

// One block of the output pool: offsets and sizes in bytes from its start.
struct PoolBlock {
    int32_t used;
    int32_t offset;
    int32_t size;
};

class NetGraph {
public:
    // weight_len: the weight buffer's length in bytes when the caller knows
    // it (every read is then kept inside the buffer), negative when not.
    bool BuildGraph(const char* text, const signed char* weights, std::vector<std::shared_ptr<Layer>>& layers,
                    std::shared_ptr<MemStore>& store, const std::vector<std::string>& outputs,
                    int64_t weight_len = -1);
    int GetLayers() const { return static_cast<int>(graph_layers_.size()); }

    // Plans the output pool: one offset per layer in offsets_, pool_size_
    // raised to the plan's end.  An output is placed before the inputs of its
    // layer are released; outputs named by the caller are never released.
    // False (offsets_ then unusable) when the pool would pass 2^31 - 64 bytes.
    bool CalcMem();
    // True when every layer's output still fits the block planned for it.
    bool PlanHolds() const;
    // Offset of a block of size bytes rounded up to 32: the first free block
    // that fits (split when larger), else a new block at the end; -1 for a
    // size below 1 or one the pool cannot hold.
    int32_t MemPoolGet(std::vector<PoolBlock>& pool, int32_t size);
    // Frees the used block holding offset, merging it with free neighbours;
    // a free block at the end leaves the pool.
    void MemPoolFree(std::vector<PoolBlock>& pool, int32_t offset);

    std::vector<std::string> layer_names_;
    std::vector<std::shared_ptr<Layer>> graph_layers_;
    std::vector<std::vector<std::string>> bottom_names_;
    // Per layer, the names of the blobs it writes (empty for input layers).
    std::vector<std::vector<std::string>> top_names_;
    std::map<std::string, int32_t> producer_;
    std::vector<std::string> output_names_;
    std::vector<int32_t> offsets_;
    // Per layer, the output bytes its block was planned for.
    std::vector<int32_t> planned_bytes_;
    int32_t pool_size_ = 0;
    int32_t weight_len_ = 0;
    int32_t input_count_ = 0;

private:
    // Index of the layer writing name; a name never recorded (a named input)
    // counts as written by layer 0.
    int32_t Producer(const std::string& name);
};

}  // namespace brevalto
