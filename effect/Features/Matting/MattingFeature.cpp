#include "effect/Features/Matting/MattingFeature.h"

#include <functional>
#include <map>

#include "effect/Features/Matting/HeadSegFilter.h"
#include "effect/Features/Matting/InvisibleHumanFilter.h"
#include "effect/Features/Matting/MattingFilter.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/Features/Matting/SkySegFilter.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

namespace {

int hundredths(float value) { return static_cast<int>(value * 100.f); }

template <class Filter>
using Setter = std::function<void(Filter&, float)>;

const std::map<std::string, Setter<OutlineFilter>>& outlineSetters() {
    static const std::map<std::string, Setter<OutlineFilter>> setters = {
        {"OUTLINE_WIDTH", [](OutlineFilter& f, float v) { f.setBorderWidth(hundredths(v)); }},
        {"OUTLINE_LENGTH", [](OutlineFilter& f, float v) { f.setBorderLength(hundredths(v)); }},
        {"OUTLINE_HIDDEN", [](OutlineFilter& f, float v) { f.setBorderHidden(hundredths(v) != 0); }},
        {"OUTLINE_FRAME_LENGTH", [](OutlineFilter& f, float v) { f.setBorderFrameLengthUnit(hundredths(v)); }},
        {"OUTLINE_FRAME_SPACING", [](OutlineFilter& f, float v) { f.setBorderFrameSpacingUnit(hundredths(v)); }},
        {"OUTLINE_FRAME_CLIPS_INDEX", [](OutlineFilter& f, float v) { f.setFrameClip(static_cast<int>(v)); }},
        {"OUTLINE_FRAME_LOOP_COUNT", [](OutlineFilter& f, float v) { f.setFrameLoopCount(static_cast<int>(v)); }},
        {"OUTLINE_FRAME_PLAY_TIME", [](OutlineFilter& f, float v) { f.setFramePlayTime(static_cast<int>(v)); }},
        {"OUTLINE_CONTOUR_TYPE", [](OutlineFilter& f, float v) { f.setContourType(static_cast<int>(v)); }},
        {"OUTLINE_CONTOUR_STABLE", [](OutlineFilter& f, float v) { f.setContourStable(v); }},
    };
    return setters;
}

const std::map<std::string, Setter<HeadSegFilter>>& headSetters() {
    static const std::map<std::string, Setter<HeadSegFilter>> setters = {
        {"HEAD_SEG_FACTOR", [](HeadSegFilter& f, float v) { f.setFactor(v); }},
        {"HEAD_SEG_HEAD_INDEX", [](HeadSegFilter& f, float v) { f.setHeadIndex(static_cast<int>(v)); }},
    };
    return setters;
}

// -1 without a filter of the key's class, 0 otherwise; `handled` tells
// whether the key belongs to this table.
template <class Filter>
int applySetter(const std::map<std::string, Setter<Filter>>& table, VQEProtocol* protocol, const std::string& key,
                float value, bool& handled) {
    auto it = table.find(key);
    if (it == table.end()) return 0;
    handled = true;
    auto* filter = dynamic_cast<Filter*>(protocol);
    if (!filter) return -1;
    it->second(*filter, value);
    return 0;
}

}  // namespace

void MattingFeature::registerFeature() {
    MattingParser::registerParser();
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_OUTLINE,
                                     []() -> VQEFilter* { return new OutlineFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_OUTLINE_UV,
                                     []() -> VQEFilter* { return new OutlineUVFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_OUTLINE_SEQ,
                                     []() -> VQEFilter* { return new OutlineSeqFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_COMMON,
                                     []() -> VQEFilter* { return new MattingFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_INVISIBLE_HUMAN,
                                     []() -> VQEFilter* { return new InvisibleHumanFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_SKY_SEG,
                                     []() -> VQEFilter* { return new SkySegFilter(); });
    VQEFilterFactory::registerFilter(vqe_filter_matting_st::TYPE_HEAD_SEG,
                                     []() -> VQEFilter* { return new HeadSegFilter(); });
}

int MattingFeature::setIntensity(const float& value) {
    setIntensity(std::string("OUTLINE_WIDTH"), value);
    return 0;
}

int MattingFeature::setIntensity(const std::string& key, float value) {
    VQEProtocol* protocol = getRenderProtocol();
    if (!protocol) return -1;
    bool handled = false;
    const int outline = applySetter(outlineSetters(), protocol, key, value, handled);
    if (handled) return outline;
    const int head = applySetter(headSetters(), protocol, key, value, handled);
    if (handled) return head;
    return 0;
}

void MattingFeature::playClip(int clip, int loops) {
    if (auto* filter = dynamic_cast<OutlineSeqFilter*>(getRenderProtocol())) filter->play(clip, loops);
}

void MattingFeature::resetClip() {
    if (auto* filter = dynamic_cast<OutlineSeqFilter*>(getRenderProtocol())) filter->reset();
}

}  // namespace VQE
