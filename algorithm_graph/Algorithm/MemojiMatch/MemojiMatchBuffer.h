#pragma once
// The memoji-match node (result type 76): the avatar features matched to the
// face as texts and colours, their confidences, the scan's progress, and the
// buffer the scan chose as its result.  Also the process-wide parser of the
// feature catalogue the node loads.

#include <cstdint>
#include <string>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MEMOJI_MATCH = static_cast<AlgorithmResultType>(76);

class MemojiResourceInfo : public LustrinEngine::RefBase {
public:
    std::string gender, faceshape, nose, bang, skinColor, hair, brow, eye, mouth, glasses, beard;
    float hairColor[3] = {};  // 0 to 255
    float mouthColor[3] = {};
};

class MemojiEmbeddingInfo : public LustrinEngine::RefBase {
public:
    // Confidences of hair, eye, brow, mouth, nose and face shape.
    float confidences[6] = {};
};

struct MemojiMessage {
    static constexpr uint32_t kFirstFrame = 0x01;
    static constexpr uint32_t kScanning = 0x02;
    static constexpr uint32_t kNoFace = 0x04;
    static constexpr uint32_t kHeadTilted = 0x10;
    static constexpr uint32_t kScanComplete = 0x40;
    uint32_t flags = 0;
    float percentage = 0.0f;
    // The matched features as scripts read them; copied from the chosen
    // buffer's resource once the scan completes.
    std::string gender, faceshape, nose, bang, skinColor, hair, brow, eye, mouth, glasses, beard;
    float hairColor[3] = {};
    float mouthColor[3] = {};
};

class MemojiMatchBuffer : public ZaskBuffer {
public:
    MemojiMatchBuffer() : ZaskBuffer(RESULT_MEMOJI_MATCH) {}
    // The node's own accumulators carry the type word -1.
    explicit MemojiMatchBuffer(AlgorithmResultType type) : ZaskBuffer(type) {}
    LustrinEngine::SharePtr<MemojiResourceInfo> resource;
    LustrinEngine::SharePtr<MemojiEmbeddingInfo> embedding;
    MemojiMessage message;
    // Gender score of the face (1 boy, 0 girl); 0.5 in a new accumulator.
    float genderScore = 0.5f;
    // The buffer the scan chose as its result; null until it completes.
    LustrinEngine::SharePtr<MemojiMatchBuffer> selected;

protected:
    ~MemojiMatchBuffer() override = default;
};

// One category of the feature catalogue; everything below it is allocated
// with malloc and released by freeMemojiFeatureTables.
struct MemojiFeatureEntry {
    char* name;
    float* values;
    int valueCount;
};

struct MemojiFeatureTable {
    char* name;
    int count;
    MemojiFeatureEntry* entries;
    int dim;  // values an entry of the category is expected to hold
};

constexpr int kMemojiFeatureCategories = 8;

// (out: the eight tables, catalogue text, error text) -> success.  The
// caller owns the tables it receives.
using ParseMemojiFeatureJsonFunction = bool (*)(MemojiFeatureTable* out[kMemojiFeatureCategories],
                                                const std::string& text, std::string& error);

void setParseMemojiFeatureJsonFunction(ParseMemojiFeatureJsonFunction function);
ParseMemojiFeatureJsonFunction getParseMemojiFeatureJsonFunction();

// Releases the tables a parser handed out and nulls the slots.
void freeMemojiFeatureTables(MemojiFeatureTable* tables[kMemojiFeatureCategories]);

}  // namespace Zask
