#pragma once
// Records of a parsed music-video template and of its instantiation for one
// set of user material (the descriptor).
//
// Times are doubles in the template's own unit; nothing here converts them.
// Plain data: no GL, no JSON; the parser and the generation operations of
// VQEMVParser fill them.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Features/MusicVideo/Utils/VQEGraph.h"

struct VqeRequirement;

namespace VQE {

class MVNode;

struct MVResolutionSt {
    int w = 0;
    int h = 0;
};

struct MVTimeRangeSt {
    double start = 0;  // "in_ts"
    double end = 0;    // "out_ts"
};

struct MVAudioInfoST {
    int audioType = 0;
    std::string audioContent;
    float audioRangeStrat = 0.f;
    float audioRangeEnd = 0.f;
};

enum MVResourceOrigin : int {
    MV_RESOURCE_FROM_USER = 1,
    MV_RESOURCE_FROM_MODEL = 2,
    MV_RESOURCE_FROM_NONE = 3,
};

enum MVFillMode : int {
    MV_FILL_MODE_UNSET = 0,
    MV_FILL_MODE_ASPECT_FILL = 1,
    MV_FILL_MODE_ASPECT_FIT = 2,
};

struct MVResourceSt {
    int rid = 0;
    std::string type;
    int from = MV_RESOURCE_FROM_NONE;
    std::string content;
    std::string default_content;
    double src_in = 0, src_out = 0;
    double dest_in = 0, dest_out = 0;
    bool reserved = false;
    MVResolutionSt resolution;
    int fill_mode = MV_FILL_MODE_UNSET;
    // Never set by the engine; copied into the information entries.
    bool reservedFlag1 = false;
    int reservedInt = 0;
    bool reservedFlag2 = false;
    std::string reservedString;
    int64_t reservedValue1 = 0;
    int64_t reservedValue2 = 0;
    std::string reservedText;
};

struct MVFeatureSt {
    int eid = 0;
    std::string type;
    std::string path;
};

struct MVAlgorithmPreprocessorConfigST;
struct MVStickerPreprocessorConfigST;

struct MVProcessorSt {
    int featureId = 0;
    int cid = 0;
    std::vector<int> inputs;
    std::string ts_type;
    double in_ts = 0, out_ts = 0;
    std::string extrals;
    std::vector<MVAlgorithmPreprocessorConfigST> algorithms;
    std::vector<MVStickerPreprocessorConfigST> stickers;
};

enum MVFilterType : int {
    MV_FILTER_PREPROCESSOR = 1,
    MV_FILTER_POSTPROCESSOR = 2,
};

struct MVFilter {
    std::string type;
    std::string path;
    MVFilterType kind = MV_FILTER_PREPROCESSOR;
    std::vector<MVTimeRangeSt> clips;
    double currentStart = 0;
    double currentEnd = 0;
};

struct MVClip {
    std::string entityName;
    std::string clipName;
    int speed = 0;
    int loopCount = 0;
    double startTime = 0;
};

struct MVAnimation {
    std::string type;
    std::string path;
    std::vector<MVClip> clips;
    std::vector<MVClip> activeClips;
};

struct MVBasePreprocessorConfigST {
    virtual ~MVBasePreprocessorConfigST() = default;
    virtual uint64_t classNameHash() const = 0;

    int rid = 0;
    int outRid = 0;
    bool isVideoInput = false;
    double startTime = 0, endTime = 0;
    bool hasTimeRange = false;
};

enum MVMaskMergeMode : int {
    MV_MASK_MERGE_NONE = 0,
    MV_MASK_MERGE_ORIGIN = 1,
    MV_MASK_MERGE_REPLACE = 2,
    MV_MASK_MERGE_MULTIPLY = 3,
};

enum MVTargetAlignMode : int {
    MV_TARGET_ALIGN_ORIGIN = 1,
    MV_TARGET_ALIGN_CENTER_FILL = 2,
};

struct MVAlgorithmPreprocessorConfigST : MVBasePreprocessorConfigST {
    static constexpr uint64_t CLASS_HASH = 0xd7c33fa1e9bbec51ULL;
    uint64_t classNameHash() const override { return CLASS_HASH; }

    std::string resultKey;  // rid "-" algorithmName "-" 1|0
    std::string defaultMask;
    std::string algorithmName;
    std::string resourcePath;
    std::string paramJSON;
    bool needServerExcute = true;
    bool needCalculateBox = false;
    int maskMergeMode = MV_MASK_MERGE_NONE;
    int targetAlignMode = MV_TARGET_ALIGN_ORIGIN;
    int resultType = 0;
};

struct MVStickerPreprocessorConfigST : MVBasePreprocessorConfigST {
    static constexpr uint64_t CLASS_HASH = 0xe5fe73ba617d4035ULL;
    uint64_t classNameHash() const override { return CLASS_HASH; }

    std::string path;  // absolute: inside the template folder
    bool excuteContinuously = true;
    int excuteTimes = 0;
};

// One record item of the controller (event, content, score, timing).
struct MVRecordItem {
    std::string event;
    std::string content;
    int score = 0;
    double timestamp = 0;
    double start = 0;
    double end = 0;
    int segmentCount = 0;
};

struct MVTemplateSt {
    std::string templatePath;
    std::string version;
    std::string placeholder;
    MVResolutionSt resolution;
    double duration = 0;
    int fps = 0;
    MVAudioInfoST audioInfo;
    std::vector<MVResourceSt> resources;
    std::vector<MVFeatureSt> features;
    std::vector<MVProcessorSt> processors;
    std::vector<MVFilter> preprocessors;
    std::vector<MVFilter> postprocessors;
    std::vector<MVAnimation> animations;
    std::vector<Graph<int>> graphs;
    std::vector<MVAlgorithmPreprocessorConfigST> algorithms;
    std::vector<MVStickerPreprocessorConfigST> stickers;
    std::vector<MVRecordItem> recordItems;
    std::string engineConfig;  // "lustrin_tag": {"calvorine_config": <printed JSON>}
    bool resolution_scale = false;

    virtual ~MVTemplateSt() = default;

    // Empties resources, features, processors and animations.
    void clear();
    // Rid to content; with duplicate rids the later resource wins.
    std::unordered_map<int, std::string> getRidPathMap() const;
    // Content to the rids holding it, in resource order.
    std::unordered_map<std::string, std::vector<int>> getPathRidMap() const;
    // Path, version, resolution, placeholder, duration, fps, engine text, graphs.
    void cloneTemplateBaseInfo(const MVTemplateSt& from);
};

// A template instantiated for one set of user material, with its render graph.
struct MVDescriptor : MVTemplateSt {
    Graph<std::shared_ptr<MVNode>> graph;
};

// start <= t < end.
bool timeRangeContainsTime(const MVTimeRangeSt& range, double t);
bool isImage(const char* type);
// Sets the requirement bits of the algorithm name (as a package requirement).
void convertAlgorithmNameToRequirement(VqeRequirement& requirement, const std::string& name);
// Logs the descriptor at level 8 under `tag`.
void printDescriptor(const char* tag, const MVTemplateSt* descriptor);

}  // namespace VQE
