#pragma once
// What the app steers of an instance's detection beside the requirement:
// the stored extra-parameter record, the force switch, and the model
// assignment (the app's requested models, the effects' own, and the final
// list the algorithms load from).  The effect manager owns one and guards it
// with its process mutex; the helpers below are pure.

#include <bitset>
#include <map>
#include <string>
#include <vector>

#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/config/EffectConfig.h"

namespace VQE {

using AssignedModels = std::vector<vqe_assigned_model_item_st>;

struct AlgorithmSteering {
    // The extra parameters merged so far; its requirement says which parts hold app values.
    VqeAlgorithmArrayExtParam extParam;
    bool force = false;
    // Raised when anything the model resolution reads changes.
    bool modelsDirty = false;
    // Raised by the deferred refresh of the face set and of the extra set.
    bool externalRefreshMark = false;
    bool externalExtraMark = false;
    AssignedModels requestedModels;
    // Models the loaded effects' packages assign, by resource root.
    std::map<std::string, AssignedModels> effectRequestedModels;
    AssignedModels finalModels;
};

// Parses an algorithm key: "L<n>" names bit n alone; any other text is a
// 64-bit mask (C notation: decimal, 0x hex, leading-0 octal) of the low half.
// A one-character key is always a mask.  False (and `out` empty) when the
// key names a bit beyond 127.
bool parseAlgorithmKey(const std::string& key, std::bitset<128>& out);

// Copies the parts of `given` whose algorithm bits its requirement holds
// into `stored` and adds those bits to the stored requirement; other parts
// keep their values.  True when the object-tracking bit was among them.
bool mergeAlgorithmExtParam(VqeAlgorithmArrayExtParam& stored, const VqeAlgorithmArrayExtParam& given);

// The algorithm set as 128 characters "0"/"1" (bit 127 first), "_" and the
// flag word in decimal.
std::string requirementText(const VqeRequirement& requirement);

// The requirement a package's "requirement" object with only `name` set to
// true gives (empty for a name the parser does not know).
VqeRequirement requirementOfName(const std::string& name);

// Offers one candidate to the final list: appended when no final item shares
// an algorithm bit with it, replacing the first sharing item of lower
// priority, kept out by one of higher priority; at equal priority the first
// stays (with a line at level 6 when the model lists differ).
void offerAssignedModel(AssignedModels& finals, const vqe_assigned_model_item_st& item);

}  // namespace VQE
