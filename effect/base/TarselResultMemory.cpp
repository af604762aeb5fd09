#include "effect/base/TarselResultMemory.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "effect/api/vqe_effect_result_types.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTarsel.h"

namespace VQE {

namespace {
std::atomic<int64_t> g_liveBlocks{0};

template <class T>
T* newArray(size_t n) {
    T* block = new (std::nothrow) T[n]();
    if (block) g_liveBlocks.fetch_add(1);
    return block;
}

template <class T>
void deleteArray(T*& block) {
    if (!block) return;
    delete[] block;
    block = nullptr;
    g_liveBlocks.fetch_sub(1);
}
}  // namespace

bool fillTarselResult(const algorithm_result_tarsel_st& result, vqe_tarsel_detect_result_st& out) {
    out.codes = nullptr;
    out.code_count = 0;
    out.zoom_in_factor = result.zoom_in_factor;
    const size_t count = result.codes.size();
    if (count > static_cast<size_t>(INT32_MAX)) return false;
    vqe_tarsel_code_result_st* codes = newArray<vqe_tarsel_code_result_st>(count);
    if (!codes) return false;
    out.codes = codes;
    out.code_count = static_cast<int32_t>(count);
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) {
        const vqe_tarsel_code& code = result.codes[i];
        vqe_tarsel_code_result_st& entry = codes[i];
        entry.type = code.type;
        char* text = newArray<char>(code.text.size() + 1);
        if (!text) {
            ok = false;
            break;
        }
        std::memcpy(text, code.text.c_str(), code.text.size() + 1);
        entry.text = text;
        const size_t points = code.points.size();
        if (points > static_cast<size_t>(INT32_MAX)) {
            ok = false;
            break;
        }
        if (points > 0) {
            vqe_tarsel_point_st* copy = newArray<vqe_tarsel_point_st>(points);
            if (!copy) {
                ok = false;
                break;
            }
            for (size_t k = 0; k < points; ++k) copy[k] = vqe_tarsel_point_st{code.points[k].x, code.points[k].y};
            entry.points = copy;
        }
        entry.point_count = static_cast<int32_t>(points);
    }
    if (!ok) releaseTarselResult(out);
    return ok;
}

void releaseTarselResult(vqe_tarsel_detect_result_st& out) {
    if (out.codes) {
        for (int32_t i = 0; i < out.code_count; ++i) {
            deleteArray(out.codes[i].text);
            deleteArray(out.codes[i].points);
        }
        deleteArray(out.codes);
    }
    out.codes = nullptr;
    out.code_count = 0;
}

int64_t tarselLiveBlocks() { return g_liveBlocks.load(); }

}  // namespace VQE
