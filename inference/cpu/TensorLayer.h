#pragma once
// What every tensor layer of the CPU engine shares: reading numbers from its
// line, finding its inputs, and refusing shapes it cannot compute.
//
// Design rules:
//  - Numbers follow the integer token rule: a number the line does not
//    reach leaves its member alone; any other text before the digits is
//    passed over ('-' just before them makes them negative).
//  - A Reshape that meets shapes the layer cannot compute prints
//    "<layer> reshape error: <condition>", returns 2 and gives its outputs
//    zero extents; Forward then returns 2 without touching memory until a
//    later Reshape succeeds.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inference/core/Layer.h"

namespace brevalto {

class Blob;
class MemStore;
class StringParser;

// Reads the next number into member by the integer token rule; false (the
// member kept) when the text ends first.
bool NextIntToken(StringParser& p, int32_t& member);

// The blob registered as name + "_output", or null.  Like the store's own
// lookup, a missing name leaves an empty entry behind.
Blob* FindOutputBlob(MemStore& store, const std::string& name);

// 2^-fl and 2^fl as exact floats for any fraction length (shifts of 31 bits
// or more take their limit).
float InputScale(int32_t fl);
float OutputScale(int32_t fl);

// x shifted left by s (s > 0) or rounded right by -s with halves going up;
// in 64 bits, shifts beyond the useful range taking their limit.
int64_t RoundingShift(int64_t x, int32_t s);

// "<layer> parameters error in <text>" for the first check that failed, if
// any.
void PrintFirstFailed(const std::string& layer, const std::pair<bool, const char*>* checks, size_t count);
template <size_t N>
inline void PrintFirstFailed(const std::string& layer, const std::pair<bool, const char*> (&checks)[N]) {
    PrintFirstFailed(layer, checks, N);
}

// Reads "<n> <name> <fl> ..." of a layer with several outputs: each name
// with a new output blob, each fraction length read; stops at the end of
// the text.
void ReadTopList(StringParser& p, std::vector<std::string>& names, std::vector<std::unique_ptr<Blob>>& tops,
                 std::vector<int32_t>& fls);

// A byte count rounded up to a multiple of 32.
inline int64_t Rounded32(int64_t bytes) { return (bytes + 31) / 32 * 32; }
// Several outputs share one buffer, each at a 32-byte step: the bytes they
// take (0 beyond 31 bits), and the outputs that own no storage pointed into
// the buffer.
int StackedOutputBytes(const std::vector<std::unique_ptr<Blob>>& tops);
void SetStackedOutputMem(const std::vector<std::unique_ptr<Blob>>& tops, void* mem);

template <class T>
inline T SaturateTo(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

class TensorLayer : public Layer {
public:
    // What Forward may do before computing: kCompute, or the result to return
    // at once (2 while refused or without memory, 0 for an empty output).
    static constexpr int kCompute = -1;
    int CheckRunnable(const Blob& top, std::initializer_list<const Blob*> inputs) const;
    // Reads "<Type> <name> <bottom> <top>": the type word is dropped.
    void ParseNames(StringParser& p, std::string& bottom, std::string& top);
    // A shape check failed: the message, zero extents on top, result 2.
    int RefuseShape(const char* condition, Blob* top);
    // True when the n x h x w x c elements of type bytes are addressable
    // (no negative extent, the byte count within 31 bits).
    static bool ShapeFits(int64_t n, int64_t h, int64_t w, int64_t c, int64_t type);
    static bool KnownType(int32_t type) { return type == 1 || type == 2 || type == 4; }

    bool refused_ = false;
};

}  // namespace brevalto
