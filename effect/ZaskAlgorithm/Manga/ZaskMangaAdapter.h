#pragma once
// The manga adapter: puts the manga node ("manga_0", fed by the blit, the
// face node and, when asked for, the expression and pet-face nodes) into the
// graph, passes it the model of the effect's "manga" list and the
// configuration of its "manga" file, and hands the per-face and background
// output images on as pointers in algorithm_result_manga_st ("manga").

#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

struct cJSON;

namespace VQE {

// The member's value when it is a number, else the default.
int getIntParamsValue(const cJSON* json, const char* key, int fallback);
float getFloatParamsValue(const cJSON* json, const char* key, float fallback);

// The manga configuration of a file's text: the defaults, filled from the
// JSON when it parses.
Zask::AlgorithmMangaConfig mangaConfigFromJson(const cJSON* json);

class ZaskMangaAdapter : public ZaskAdapterBase {
public:
    ZaskMangaAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    std::string m_configPath;
    std::vector<std::string> m_assignedModels;
};

void registerZaskMangaAdapter();

}  // namespace VQE
