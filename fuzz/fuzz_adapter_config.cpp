// The configuration JSON the algorithm adapters read from packages and from
// the application: the HDR-net configuration (the package file and the one
// set at run time), the manga file, the memoji feature catalogue and the
// tracking-AR "ObjectTrack" file.  Every input goes to each reader.
#include <cJSON.h>

#include <cstdint>
#include <memory>
#include <string>

#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "effect/ZaskAlgorithm/HdrNet/HdrPreConfig.h"
#include "effect/ZaskAlgorithm/Manga/ZaskMangaAdapter.h"
#include "effect/ZaskAlgorithm/MemojiMatch/MemojiMatchConversion.h"
#include "effect/ZaskAlgorithm/TrackingAr/ZaskTrackingArAdapter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    volatile size_t sink = 0;

    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    // HDR-net: a package file's candidate against the current configuration,
    // and the same text as the configuration set at run time.
    VQE::HdrPreConfig current;
    const VQE::HdrPreConfig candidate(json.get());
    sink = sink + (candidate.checkValid() ? 1 : 0) + (current.updateIfHighPriority(candidate) ? 1 : 0);
    sink = sink + candidate.model_name.size() + static_cast<size_t>(candidate.detect_interval);

    const Zask::AlgorithmMangaConfig manga = VQE::mangaConfigFromJson(json.get());
    sink = sink + static_cast<size_t>(manga.maxFces);

    Zask::MemojiFeatureTable* tables[Zask::kMemojiFeatureCategories] = {};
    std::string error;
    VQE::parseMemojiFeatureJson(tables, text, error);
    Zask::freeMemojiFeatureTables(tables);
    sink = sink + error.size();

    VQE::TrackingArConfig tracking;
    VQE::parseTrackingArConfig(text, "pkg/track/ObjectTrack.json", tracking);
    sink = sink + tracking.ints.size() + tracking.modelPath.size();
    return 0;
}
