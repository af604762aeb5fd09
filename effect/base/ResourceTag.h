#pragma once
// Which frame layouts an effect supports, decided from the feature types its
// package contains (its resource tags).

#include <string>

namespace VQE {

// Every layout: "V9_16,V1_1,V16_9,H1_1,H16_9"; vertical ones only:
// "V9_16,V1_1,V16_9"; the plain portrait frame: "V9_16".
constexpr const char* kResourceTagAllLayouts = "V9_16,V1_1,V16_9,H1_1,H16_9";
constexpr const char* kResourceTagVertical = "V9_16,V1_1,V16_9";
constexpr const char* kResourceTagPortrait = "V9_16";

// The answer for a comma-separated list of feature types.  Spaces are
// ignored and case is folded; empty pieces are skipped.  A type outside the
// layout-safe list gives the portrait frame only; a layout-safe type that
// needs a vertical frame gives the vertical layouts.
const char* resourceTagAnswer(const std::string& tags);

}  // namespace VQE
