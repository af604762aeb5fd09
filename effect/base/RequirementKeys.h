#pragma once
// The "requirement" object of feature and package configurations: boolean
// keys, one per detection algorithm or algorithm option, and an optional
// "blit" object.  The key table is data, so the algorithm side, the parsers
// and the tests read one and the same list.

#include <cstddef>
#include <cstdint>

#include "effect/base/VqeRequirement.h"

struct cJSON;

namespace VQE {

struct RequirementKey {
    const char* key;
    int8_t algorithmBits[4];  // -1 marks an unused slot
    int8_t paramBits[2];
};

// A key that switches another one on as well (the table rows already hold the
// implied bits; the implication also drives the flags that are logged).
struct RequirementImplication {
    const char* key;
    const char* implied;
};

const RequirementKey* requirementKeys(size_t* count);
const RequirementImplication* requirementImplications(size_t* count);

// The bits of one key as if the object held only that key set to true.
// False (and `out` unchanged) for a key outside the table.
bool requirementOfKey(const char* key, VqeRequirement& out);

// ORs the bits of every true key of `object` into `out` and reads "blit".
// Never clears what `out` already holds.  A null object changes nothing.
void parseRequirementObject(const cJSON* object, VqeRequirement& out);

}  // namespace VQE
