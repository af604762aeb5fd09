#pragma once
// Features by type name.
//
// The registry is process-wide: filled once by FeatureRegisterConfig (before
// any feature is created), read by every effect instance.  A second
// registration of a name is ignored; the first creator stays.  Registration
// and creation take no lock (all registration happens inside the serialised
// registerFeatures); only the list of names and a replacement are done under
// the factory mutex.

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
    // Puts `creator` in the place of the name's creator and returns the one it
    // had (empty when the name was free); an empty creator frees the name.
    // For tests that stand a double in for a real type and put the real one
    // back afterwards; never while features are being created.
    static Creator replaceFeature(const std::string& name, Creator creator);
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
