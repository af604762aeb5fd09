#include "platform/text/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace platform::text {

namespace {

// fontconfig's default configuration is shared by the whole process and is
// not safe for concurrent first use.
std::mutex& fcMutex() {
    static std::mutex m;
    return m;
}

bool initialised() {
    static const bool ok = FcInit() == FcTrue;
    return ok;
}

// Distance of a font from the regular upright style (0 best).
int styleDistance(FcPattern* font, bool oblique) {
    int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    const bool slanted = slant != FC_SLANT_ROMAN;
    return (slanted != oblique ? 1000 : 0) + std::abs(weight - FC_WEIGHT_REGULAR) + std::abs(width - FC_WIDTH_NORMAL);
}

// The best file among installed fonts whose `property` equals name.
std::string listBest(const char* property, const std::string& name, bool oblique) {
    std::string best;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return best;
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
    FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    int bestDistance = 0;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        const int d = styleDistance(set->fonts[i], oblique);
        if (best.empty() || d < bestDistance) {
            best = reinterpret_cast<const char*>(file);
            bestDistance = d;
        }
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

std::string lookUp(const std::string& name, bool oblique) {
    std::lock_guard<std::mutex> lock(fcMutex());
    if (!initialised()) return std::string();
    for (const char* property : {FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        std::string file = listBest(property, name, oblique);
        if (!file.empty()) return file;
    }
    return std::string();
}

std::string systemFont(bool oblique) {
    std::string file = lookUp("DejaVu Sans", oblique);
    if (!file.empty()) return file;
    // A machine without a fontconfig cache still has Debian's files.
    const char* fallback = oblique ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"
                                   : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return access(fallback, R_OK) == 0 ? std::string(fallback) : std::string();
}

}  // namespace

const std::string& systemFontPath(bool oblique) {
    static const std::string upright = systemFont(false);
    static const std::string slanted = systemFont(true);
    return oblique ? slanted : upright;
}

std::string findInstalledFont(const std::string& name) {
    if (name.empty()) return std::string();
    return lookUp(name, false);
}

}  // namespace platform::text
