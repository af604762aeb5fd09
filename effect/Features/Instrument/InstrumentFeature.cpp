#include "effect/Features/Instrument/InstrumentFeature.h"

#include "effect/Features/Instrument/InstrumentFilter.h"
#include "effect/Features/Instrument/InstrumentParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

bool InstrumentFeature::registerFeature() {
    VQEFilterFactory::registerFilter(InstrumentFilter::TYPE_NAME, []() -> VQEFilter* { return new InstrumentFilter(); });
    return InstrumentParser::registerParser();
}

InstrumentFilter* InstrumentFeature::filter() { return dynamic_cast<InstrumentFilter*>(m_protocol.get()); }

int InstrumentFeature::setIntensity(const std::string& key, float value) {
    using Setter = void (InstrumentFilter::*)(float);
    static const struct {
        const char* key;
        Setter set;
    } ratios[] = {{"BELOW_BEATLINE_RATIO", &InstrumentFilter::setBelowBeatlineRatio},
                  {"ABOVE_BEATLINE_RATIO", &InstrumentFilter::setAboveBeatlineRatio},
                  {"LEFT_SPLIT_RATIO", &InstrumentFilter::setLeftSplitRatio},
                  {"MIDDLE_SPLIT_RATIO", &InstrumentFilter::setMiddleSplitRatio},
                  {"RIGHT_SPLIT_RATIO", &InstrumentFilter::setRightSplitRatio},
                  {"DAMPLING_RATIO", &InstrumentFilter::setDamplingRatio}};
    for (const auto& r : ratios) {
        if (key != r.key) continue;
        InstrumentFilter* f = filter();
        if (!f) return -1;
        (f->*r.set)(value);
        return 0;
    }
    if (key == "SLEEP_TIME") {
        InstrumentFilter* f = filter();
        if (!f) return -1;
        f->setSleepTime(static_cast<int>(value));
        return 0;
    }
    return 0;
}

int InstrumentFeature::getInstrumentActionLen() {
    InstrumentFilter* f = filter();
    return f ? f->getInstrumentActionLen() : 0;
}

int InstrumentFeature::getInstrumentActionIdByIndex(int index) {
    InstrumentFilter* f = filter();
    return f ? f->getInstrumentActionIdByIndex(index) : 0;
}

bool InstrumentFeature::checkInstrumentPositionReady() {
    InstrumentFilter* f = filter();
    return f && f->checkInstrumentPositionReady();
}

}  // namespace VQE
