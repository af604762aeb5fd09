#pragma once
// Features by type name.
//
// The registry is process-wide: filled once by FeatureRegisterConfig (before
// any feature is created), read by every effect instance.  A second
// registration of a name is ignored; the first creator stays.  Registration
// and creation take no lock (all registration happens inside the serialised
// registerFeatures); only the list of names is read under the factory mutex.

#include <functional>
#include <string>
#include <vector>

namespace VQE {

class EffectInterface;
class VQEBaseFeature;
class VQEEffect;

class VQEFeatureFactory {
public:
    using Creator = std::function<VQEBaseFeature*()>;

    static void registerFeature(const std::string& name, Creator creator);
    // A new feature (named and with its protocol linked), or null for an unknown name.
    static VQEBaseFeature* createFeature(const std::string& name);
    // A feature initialised from the package folder root + relativePath, entered
    // into the effect manager's feature table and attached to its bus; null on
    // any failure (the half-made feature is deleted).
    static VQEBaseFeature* buildFeature(EffectInterface* effect, const std::string& type, const std::string& root,
                                        const std::string& relativePath, VQEEffect* owner);
    // Every registered name in byte order, then "VQArscan" and "VQAnimoji".
    static std::vector<std::string> getAvailableFeaturesName();
};

}  // namespace VQE
