#pragma once
// Memory labels: every allocation of the scene-engine family names one, so
// statistics can be kept per label.

namespace LustrinEngine {

typedef int LTGMemLabelIdentifier;

constexpr LTGMemLabelIdentifier kMemDefaultId = 0;
constexpr int kMemLabelCount = 1;  // labels that have a row in the statistics

// "Default" for label 0; null for every label without a row.
const char* GetMemLabelName(LTGMemLabelIdentifier label);

}  // namespace LustrinEngine
