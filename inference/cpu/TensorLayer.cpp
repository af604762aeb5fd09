#include "inference/cpu/TensorLayer.h"

#include <cmath>
#include <cstdio>

#include "inference/core/Blob.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"

namespace brevalto {

bool NextIntToken(StringParser& p, int32_t& member) {
    const char* c = p.cur();
    while (*c == ' ' || *c == '\n' || *c == '\r') ++c;
    if (*c == '\0') return false;
    member = p.NextInt();
    return true;
}

Blob* FindOutputBlob(MemStore& store, const std::string& name) { return store.blobs_[name + "_output"]; }

float InputScale(int32_t fl) { return OutputScale(fl == INT32_MIN ? INT32_MAX : -fl); }

float OutputScale(int32_t fl) {
    // Powers beyond the normal range take the largest and smallest normal ones.
    const int e = fl > 126 ? 126 : (fl < -126 ? -126 : fl);
    return std::ldexp(1.0f, e);
}

int64_t RoundingShift(int64_t x, int32_t s) {
    if (s >= 0) {
        if (x == 0) return 0;
        const int32_t k = s > 40 ? 40 : s;  // beyond 2^40 every caller saturates anyway
        return x * (int64_t{1} << k);
    }
    const int32_t m = -s > 62 ? 62 : -s;
    return (x + (int64_t{1} << (m - 1))) >> m;
}

int TensorLayer::RefuseShape(const char* condition, Blob* top) {
    std::printf("%s reshape error: %s\n", layer_name_.c_str(), condition);
    std::fflush(stdout);
    if (top) top->SetBlobShape(0, 0, 0, 0, top->data_type_, top->fl_, top->dims_, kBlobUsagePlanned);
    refused_ = true;
    return kStatusNotSupported;
}

int TensorLayer::CheckRunnable(const Blob& top, std::initializer_list<const Blob*> inputs) const {
    if (refused_) return kStatusNotSupported;
    if (top.count_ == 0) return kStatusSuccess;
    if (!top.data_) return kStatusNotSupported;
    for (const Blob* in : inputs)
        if (!in || !in->data_) return kStatusNotSupported;
    return kCompute;
}

void TensorLayer::ParseNames(StringParser& p, std::string& bottom, std::string& top) {
    p.NextString();
    layer_name_ = p.NextString();
    bottom = p.NextString();
    top = p.NextString();
}

bool TensorLayer::ShapeFits(int64_t n, int64_t h, int64_t w, int64_t c, int64_t type) {
    if (n < 0 || h < 0 || w < 0 || c < 0) return false;
    int64_t bytes = type;
    for (int64_t e : {n, h, w, c}) {
        if (e != 0 && bytes > INT32_MAX / e) return false;
        bytes *= e;
    }
    return bytes <= INT32_MAX;
}

void PrintFirstFailed(const std::string& layer, const std::pair<bool, const char*>* checks, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (checks[i].first) continue;
        std::printf("%s parameters error in %s\n", layer.c_str(), checks[i].second);
        std::fflush(stdout);
        return;
    }
}

void ReadTopList(StringParser& p, std::vector<std::string>& names, std::vector<std::unique_ptr<Blob>>& tops,
                 std::vector<int32_t>& fls) {
    int32_t n = 0;
    if (!NextIntToken(p, n)) return;
    for (int32_t i = 0; i < n; ++i) {
        std::string name = p.NextString();
        if (name.empty()) break;
        names.push_back(std::move(name));
        tops.push_back(std::make_unique<Blob>());
        int32_t fl = 0;
        if (!NextIntToken(p, fl)) break;
        fls.push_back(fl);
    }
}

int StackedOutputBytes(const std::vector<std::unique_ptr<Blob>>& tops) {
    int64_t total = 0;
    for (const auto& t : tops) total += Rounded32(t->byte_count_);
    return static_cast<int>(total > INT32_MAX ? 0 : total);
}

void SetStackedOutputMem(const std::vector<std::unique_ptr<Blob>>& tops, void* mem) {
    unsigned char* p = static_cast<unsigned char*>(mem);
    for (const auto& t : tops) {
        if (!t->owns_data_) t->data_ = p;
        p += Rounded32(t->byte_count_);
    }
}

}  // namespace brevalto
