#pragma once
// Per-type metadata: the configuration keys a node of a type accepts.
//
// The graph description parser and the parameter commands consult only the
// key set of an entry; value type, usage code and owner are descriptive.  The
// table is filled once per process (initAlgorithmMetaData) and only read
// afterwards, without a lock.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

enum AlgorithmParamType : int32_t {
    PARAM_TYPE_INVALID = -1,
    PARAM_TYPE_INT = 0,
    PARAM_TYPE_FLOAT = 1,
    PARAM_TYPE_STRING = 2,
};

struct AlgorithmMetaData;

struct AlgorithmParamMetaData {
    std::string key;
    int32_t valueType = PARAM_TYPE_INVALID;
    int32_t usage = 0;
    AlgorithmMetaData* owner = nullptr;
};

struct AlgorithmMetaData {
    std::string name;
    AlgorithmType type = INVALID;
    std::unordered_set<std::string> keys;
    // Records live as long as the process; the map does not own them.
    std::unordered_map<std::string, AlgorithmParamMetaData*> params;
};

// Type -> metadata; empty until initAlgorithmMetaData has run.
extern std::unordered_map<AlgorithmType, AlgorithmMetaData, AlgorithmTypeHash> ZaskAlgorithmDescMap;

// Fills ZaskAlgorithmDescMap the first time it is called; later calls (also
// concurrent ones, which wait for the first) change nothing.
void initAlgorithmMetaData();
void initAlgorithmMetaDataInternal();

}  // namespace Zask
