#pragma once
// The graph's model finder over the effect's resource finder: locates and
// reads model files, reports every model load as a usage event (each failure
// only once until reset), and names the cache folder graph wrappers may
// write to.
//
// Names and paths of models come from packages.  A model named by a file
// path, or one with the absolute-path flag, is read only when its real path
// lies inside the model folder, the cache folder or the resource root of an
// active effect; anything else is refused as not found (level-6 log line).
// Configuration files that effects name are read through
// readEffectConfigFile under the same rule.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmModel.h"

class ResourceFinder;

namespace Zask {

class AlgorithmResourceFinder : public ZaskResourceFinder {
public:
    explicit AlgorithmResourceFinder(ResourceFinder* finder);

    bool findResource(ZaskAlgorithmModel& model) override;
    void reportEvent(const ZaskAlgorithmModelEvent& event) override;
    std::string getCacheDir() const override;
    // Reported failures are forgotten: each is reported once more.
    void reset();
    void setCacheDir(const char* dir);

    // Folders model paths may name besides the cache folder.
    void setModelDir(const std::string& dir);
    void setEffectRoots(const std::vector<std::string>& roots);
    // Reads a configuration file that lies inside an active effect's root
    // (or the model folder); false with a level-6 line otherwise.
    bool readEffectConfigFile(const std::string& path, std::string& out) const;
    // Whether the path may be read (see above).
    bool isAllowedPath(const std::string& path, bool includeEffects = true) const;

private:
    ResourceFinder* m_finder;
    std::unordered_map<std::string, bool> m_reported;
    std::string m_cacheDir = "./";
    std::mutex m_mutex;
    // Roots for path checks; guarded by m_rootLock (set on the frame thread,
    // read by model loads on worker threads).
    mutable std::mutex m_rootLock;
    std::string m_modelDir;
    std::vector<std::string> m_effectRoots;
};

}  // namespace Zask
