#pragma once
// What the detector wrappers under effect/algorithm share: their requirement
// bit with two result slots, their tasks' copy of the face record, their
// creator's registration, the load events of their load report and the
// reading of a model file.  Each wrapper keeps its
// own codes and log lines.

#include <memory>
#include <vector>

#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "render_core/util/file/FileResource.h"

namespace VQE {

// Sets `type` to requirement bit `bit` and gives `results` two slots of Record.
template <class Record>
void useBitAndSlots(int bit, AlgorithmBits& type, std::vector<std::unique_ptr<algorithm_internal_result_st>>& results) {
    AlgorithmBits bits;
    bits.set(bit);
    type = bits;
    results.push_back(std::make_unique<Record>());
    results.push_back(std::make_unique<Record>());
}

// A task's copy of the frame's face record; cleared when there is none.
inline void copyFaceRecord(const algorithm_result_face_st* faces, algorithm_result_face_st& copy) {
    if (faces) {
        copy = *faces;
    } else {
        copy.clear();
    }
}

// Registers the creator of Wrapper for requirement bit `bit`; returns 1.
template <class Wrapper>
int registerWrapper(int bit) {
    AlgorithmBits bits;
    bits.set(bit);
    AlgorithmFactory::registerAlgorithm(bits, []() -> AlgorithmInterface* { return new Wrapper(); });
    return 1;
}

// A new event of the load report, the report made on first use.
inline std::shared_ptr<ModelLoadEventInfo> newLoadEvent(std::shared_ptr<ModelLoadInfo>& report) {
    if (!report) report = std::make_shared<ModelLoadInfo>();
    return report->createInfo();
}

// The bytes of model `name` through the finder (null: none), its path looked
// up first when `lookUpPath`.  A missing or empty file gives null with size 0
// and marks the event's empty-file error.
inline std::unique_ptr<unsigned char[]> readModelFile(ResourceFinder* finder, const char* name,
                                                      ModelLoadEventInfo& event, long long& size, bool lookUpPath) {
    size = 0;
    std::unique_ptr<unsigned char[]> content;
    if (finder) {
        const std::shared_ptr<ModelInfo>& info = event.modelInfo();
        if (lookUpPath) finder->findResourceFilePath(nullptr, name, info);
        std::shared_ptr<FileResource> resource = finder->findResource(nullptr, name, info);
        if (resource) content.reset(resource->readData(size));
    }
    if (!content || size < 1) {
        content.reset();
        size = 0;
        event.fillEmptyFileError();
    }
    return content;
}

}  // namespace VQE
