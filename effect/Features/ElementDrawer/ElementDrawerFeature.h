#pragma once
// "ElementDrawer": a package's script draws named lines over the frame (see
// ElementDrawerFilter).  Every operation does nothing while the feature's
// render protocol is not an element-drawer filter.

#include <cstdint>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class ElementDrawerFilter;

class ElementDrawerFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "ElementDrawer";

    ElementDrawerFeature() { m_type = FEATURE_TYPE; }
    const char* getClassName() const override { return "ElementDrawerFeature"; }

    void addLine(const char* name, float width, int32_t interpolateType, int32_t samples);
    void setLinePoint(const char* name, float x, float y, int32_t index);
    void removeLine(const char* name);
    void formLines();
    void setColor(float r, float g, float b, float a);

    // Registers the parser, then the filter creator.
    static bool registerFeature();
    // Script class "ElementDrawerFeature" and castElementDrawerFeature.
    static void registerScriptClass();

private:
    ElementDrawerFilter* filter();
};

}  // namespace VQE
