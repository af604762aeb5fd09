#pragma once
// Reader of a music-video template folder and the operations that
// instantiate a parsed template for the app's material.
//
// A template folder holds "config.json" (the effect package), "template.json"
// (the timeline), and optionally "extra.json" and "preprocess.json".  Every
// file is read through the folder's confinement and is refused above
// kMaxTemplateFileBytes; every name the engine later opens (feature,
// processor, animation and sticker paths, default masks) must stay inside
// the folder, and one that leaves it counts as absent.  Arrays hold at most
// kMaxArrayElements elements; a further one fails like a failing element.
//
// All operations are static and keep no state.  Failures are a false result
// and a level-6 line; nothing throws.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/api/vqe_effect_mv_types.h"

struct cJSON;

namespace VQE {

class VQEMVParser {
public:
    static constexpr size_t kMaxTemplateFileBytes = size_t(16) << 20;
    static constexpr int kMaxArrayElements = 1000;
    static constexpr int kMaxExcuteTimes = 100;

    // ---- reading a template folder
    static bool parseTemplateWithPath(const std::string& dir, MVTemplateSt* mvTemplate);
    static bool parse(cJSON* root, MVTemplateSt* mvTemplate);
    static bool parsePreprocess(cJSON* root, MVTemplateSt* mvTemplate);
    static bool isMixedTemplate(cJSON* extra);

    static bool parseResources(cJSON* array, std::vector<MVResourceSt>& out);
    static bool parseResource(cJSON* item, MVResourceSt& out);
    static bool parseEffects(cJSON* array, MVTemplateSt* mvTemplate, const std::string& templatePath,
                             int64_t& generatedRid);
    static bool parseEffect(cJSON* item, MVTemplateSt* mvTemplate, const std::string& templatePath,
                            int64_t& generatedRid);
    static bool parseEffectClips(cJSON* item, int featureId, std::vector<MVProcessorSt>& out,
                                 const std::string& templatePath, int64_t& generatedRid);
    static bool parseAlgorithm(cJSON* item, MVAlgorithmPreprocessorConfigST& out, const std::string& templatePath);
    static bool parseProcessors(cJSON* array, std::vector<MVFilter>& out, MVFilterType kind);
    static bool parseProcessor(cJSON* item, MVFilter& out, MVFilterType kind);
    static bool parseAnimations(cJSON* array, std::vector<MVAnimation>& out);
    static bool parseAnimation(cJSON* item, MVAnimation& out);
    static bool parseAnimationClips(cJSON* array, std::vector<MVClip>& out);
    static bool parseAnimationClip(cJSON* item, MVClip& out);
    static bool parseAudioInfo(cJSON* item, MVAudioInfoST& out);
    static bool parseResolution(cJSON* item, MVResolutionSt& out);
    static bool parsePreAlgorithm(cJSON* array, MVTemplateSt* mvTemplate, const std::unordered_set<int>& videoRids);
    static bool parsePreSticker(cJSON* array, MVTemplateSt* mvTemplate, const std::unordered_set<int>& videoRids);
    // 1 parsed, 0 the element fails and ends its array, -1 the preprocess part fails.
    static int parseBasePreprocessor(cJSON* item, MVBasePreprocessorConfigST& out, int& clipIndex,
                                     const MVTemplateSt* mvTemplate, const std::unordered_set<int>& videoRids,
                                     const char* kind);
    static bool parseGraphs(cJSON* item, std::vector<Graph<int>>& out);
    // Index of the first processor with the feature id and cid of "eid#cid", -1 when none.
    static int findClipIndexByIndicateStr(const std::string& clip, const std::vector<MVProcessorSt>& processors);

    // ---- instantiation for the app's material
    static void generateMVDescriptorWithResource(const MVTemplateSt& mvTemplate,
                                                 const vqe_mv_resource_base_info_st* resources, int count,
                                                 MVDescriptor& descriptor);
    static int getUserResourceAmount(const std::vector<MVResourceSt>& resources);
    static void appendCompatiableUserResources(const std::vector<MVResourceSt>& resources,
                                               const vqe_mv_resource_base_info_st* infos, int count,
                                               MVDescriptor& descriptor, int userAmount);
    static void generateMVDescriptorWithUserResource(const MVTemplateSt& mvTemplate,
                                                     const vqe_mv_resource_base_info_st* infos, int count,
                                                     MVDescriptor& descriptor);
    static void generateMVDescriptorWithModelResource(const MVTemplateSt& mvTemplate, MVDescriptor& descriptor);
    static void generateMVDescriptorWithNoneResource(const MVTemplateSt& mvTemplate, MVDescriptor& descriptor);
    static void calculateTotalDuration(MVTemplateSt& descriptor);
    static void extendTimeRangeContainsLastTimestamp(MVTemplateSt& descriptor);
    static void getTimeRanges(std::vector<double>& ranges, const MVTemplateSt& descriptor);
    static void appendAlgorithmInfos(MVTemplateSt& descriptor);
    // Fills the header's size and fps and the entries (malloc block, strings by new[]).
    static void generateMVInfo(const char* dir, const MVTemplateSt& descriptor, vqe_mv_info_st* info);
    // The controller does the audio update; nothing here.
    static void updateMVInfowithAudio(const char*, const MVTemplateSt&, vqe_mv_info_st*) {}
    // Frees what generateMVInfo allocated in the entries (not the record).
    static void releaseMVInfoEntries(vqe_mv_info_st* info);
};

// The position of the first boundary greater than t (size - 1 when none,
// -1 for an empty list); -1 when rejectEqual is set and t is a boundary.
int findTimeRangeIndex(const std::vector<double>& ranges, double t, bool rejectEqual);
// Inserts t before the first greater boundary; false when t is present.
bool addTimeInTimeRanges(std::vector<double>& ranges, double t);

}  // namespace VQE
