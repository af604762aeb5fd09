#pragma once
// "Instrument": the air drum.  Hand movements become instrument sounds that
// the app plays (see InstrumentFilter); package scripts read this frame's
// actions and whether the start position has been reached, and may move the
// lines and borders with setIntensity.

#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class InstrumentFilter;

class InstrumentFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Instrument";

    InstrumentFeature() { m_type = FEATURE_TYPE; }
    const char* getClassName() const override { return "InstrumentFeature"; }

    static bool registerFeature();
    static void registerScriptClass();

    // The seven keys ("BELOW_BEATLINE_RATIO", "ABOVE_BEATLINE_RATIO",
    // "LEFT_SPLIT_RATIO", "MIDDLE_SPLIT_RATIO", "RIGHT_SPLIT_RATIO",
    // "DAMPLING_RATIO", "SLEEP_TIME" in whole milliseconds): 0, or -1 without
    // an instrument filter.  Any other key changes nothing and answers 0.
    int setIntensity(const std::string& key, float value) override;
    using VQEBaseFeature::setIntensity;

    // 0 (false) without an instrument filter.
    int getInstrumentActionLen();
    int getInstrumentActionIdByIndex(int index);
    bool checkInstrumentPositionReady();

private:
    InstrumentFilter* filter();
};

}  // namespace VQE
