#pragma once
// Readers of the two small texts that choose code paths: the platform
// configuration handed over by the host, and a sticker package's scene-engine
// switch text.  Both guard their switches with ranges of engine versions.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace VQE {

struct vqe_compat_feature_info_st {
    std::unordered_map<std::string, bool> switches;
    std::string type;
};

struct vqe_effect_platform_config_st {
    std::unordered_map<std::string, bool> switches;
    std::string version;
    std::unordered_map<std::string, vqe_compat_feature_info_st> compatFeatures;
    bool newAudioSdkApi = false;
};

// Non-empty parts of `text` between any of the delimiter characters.
std::vector<std::string> split(const std::string& text, const std::string& delimiters);

// Folded version value (value * 100 + part); meaningful only for texts with
// the same number of parts, each below 100.  Range checks use
// compareVersions instead.
int strVersionToInt(const std::vector<std::string>& parts);

// Compares dotted versions part by part, the shorter padded with zeros
// ("9.6" equals "9.6.0"); a part that is not a number reads as 0.
// Negative, zero or positive like strcmp.
int compareVersions(const std::string& a, const std::string& b);

// True when min <= cur <= max and min <= max; an empty maximum has no bound.
bool testSdkVersion(const std::string& cur, const std::string& min, const std::string& max);

class EffectConfigParseUtil {
public:
    static bool testJsonValid(const char* text);
    static bool processEffectPlatformConfig(const std::string& text, const std::string& engineVersion,
                                            vqe_effect_platform_config_st& out);
    // Switches of a sticker package's scene-engine configuration for this engine.
    static std::map<std::string, bool> processStickerLustrinConfig(const std::string& text);
};

}  // namespace VQE
