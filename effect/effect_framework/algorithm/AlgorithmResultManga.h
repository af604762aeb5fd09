#pragma once
// The manga outputs of the frame as the manga adapter publishes them
// ("manga"): pointers into the node's output images, valid for the frame.

#include <cstddef>
#include <cstdint>

#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_manga_st : algorithm_internal_result_st {
    Zask::MangaRet manga_ret;
    // Bytes each slot's image holds; a size beyond it is not read.
    size_t image_bytes[Zask::MangaRet::kSlots] = {};
    int32_t src_width = 0;  // source image of the first face output
    int32_t src_height = 0;

    const char* getClassName() const override { return "algorithm_result_manga_st"; }
    algorithm_result_manga_st* clone() const override { return new algorithm_result_manga_st(*this); }
    void clear() override { *this = algorithm_result_manga_st(); }
};
