#pragma once
// Base of every feature configuration parser.
//
// A feature folder holds "content.json": the keys every feature shares
// (tag, blending, targets, requirement, ...) and an object "content" that the
// feature type's parser reads in parseContent.  Parsers also share the readers
// of "processors" arrays and of numbered texture paths.  Every path a parser
// takes from content is joined to the feature folder and refused when it
// would leave it (PackagePath).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

class BaseParser {
public:
    // More frames than this in one numbered sequence is taken as broken content.
    static constexpr unsigned kMaxExpandedPaths = 100000;

    virtual ~BaseParser() = default;

    virtual bool parseContent(cJSON* content, vqe_protocol_param_st* param);
    virtual bool parseMergeInfo(cJSON* mergeInfo, vqe_protocol_merge_info* info);
    virtual vqe_protocol_param_st* createProtocol();
    virtual vqe_protocol_merge_info* createMergeInfo();

    // Reads and parses a "content.json"; null on any failure.
    std::unique_ptr<vqe_protocol_param_st> parse(const std::string& path);
    std::unique_ptr<vqe_protocol_param_st> parse(cJSON* root);

    bool parseBase(cJSON* root, vqe_protocol_param_st* param);
    static void parseRequirement(const cJSON* requirement, VqeRequirement& out);
    static void parseViewScale(const cJSON* viewportScale, vqe_viewport_scale_st& out);
    static bool parseTarget(const cJSON* item, std::vector<vqe_filter_target_st>& targets);
    // The reading shared by every parser: "isMainResourcePackage", "identity",
    // "subscribedKeys".  A null object succeeds (nothing to merge).
    static bool parseCommonMergeInfo(const cJSON* mergeInfo, vqe_protocol_merge_info* info);

    // Reads the processor objects into `out` keyed by name (the first of a
    // name wins); stops at the first element that fails; always true.
    static bool parseProcessors(const cJSON* processors, std::map<std::string, vqe_processor_info_st>& out,
                                const std::string& prefix);

    // Expands a numbered path ("frame_%d.png" with count 3 gives frames 0..2;
    // a plain text replacement, never a format) and joins every path to
    // `prefix`.  Paths that would leave the prefix folder are dropped.
    static void replacePathsWithCount(unsigned count, std::vector<std::string>& paths, const std::string& prefix);

    void setResourceDir(const std::string& dir) { m_resourceDir = dir; }
    const std::string& getResourceDir() const { return m_resourceDir; }

private:
    std::string m_resourceDir;
};

}  // namespace VQE
