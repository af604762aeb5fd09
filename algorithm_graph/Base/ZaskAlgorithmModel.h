#pragma once
// Model files algorithms ask for, the event every load reports, and the
// interface through which algorithms find them.

#include <cstdint>
#include <string>

namespace Zask {

struct ZaskAlgorithmModel {
    std::string name;
    int64_t modelIndex = 0;
    int64_t modelParam = 0;
    // Filled by the finder as an array; released by loadAlgorithmModel.
    char* data = nullptr;
    int64_t size = 0;
    std::string path;
    bool absolutePath = false;
};

struct ZaskAlgorithmModelEvent {
    ZaskAlgorithmModel model;
    int32_t algorithmType = -1;
    uint64_t algorithmId = 0;
    int32_t result = 0;
};

class ZaskResourceFinder {
public:
    virtual ~ZaskResourceFinder() = default;
    virtual bool findResource(ZaskAlgorithmModel& model) = 0;
    virtual std::string getCacheDir() const = 0;
    virtual void reportEvent(const ZaskAlgorithmModelEvent& event) = 0;
};

}  // namespace Zask
