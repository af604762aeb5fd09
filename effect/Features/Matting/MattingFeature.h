#pragma once
// "Matting": effects that follow a segmentation mask of the frame (person
// cut-out with a border, invisible person, head scaling, sky replacement,
// outlines).  One feature owns one filter, chosen by the package's
// "mattingType"; keyed setters reach that filter's parameters.

#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class MattingFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Matting";

    MattingFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "MattingFeature"; }
    // Registers the parser and the filter creator of every matting type built.
    static void registerFeature();
    // Binds the class for package scripts ("Calvorine" module).
    static void registerScriptClass();

    // The configuration comes only through the package's parser.
    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // "OUTLINE_WIDTH" with the value; answers 0 whatever that call answers.
    int setIntensity(const float& value) override;
    // 0 on success or for an unknown key; -1 without a filter or when the
    // filter is not of the class the key belongs to.
    int setIntensity(const std::string& key, float value) override;
    // Line-sequence clips (the outline sequence filter only).
    void playClip(int clip, int loops);
    void resetClip();
};

}  // namespace VQE
