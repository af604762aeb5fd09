#include "effect/effect_framework/config/ComposerNode.h"

#include <algorithm>

#include "render_core/util/string/StringUtil.h"

namespace VQE {

void composerStringFormat(std::string& node) { std::replace(node.begin(), node.end(), ':', ';'); }

size_t getIndexOfNthChar(const std::string& text, char c, int n, size_t start) {
    if (n < 1) return 0;
    size_t pos = start;
    for (int i = 0; i < n; ++i) {
        pos = text.find(c, pos);
        if (pos == std::string::npos) return std::string::npos;
        if (i + 1 < n) ++pos;
    }
    return pos;
}

std::string composerCanonicalRootDir(const std::string& path) {
    if (path.empty()) return "/";
    if (path.back() == '/') return path;
    return path + "/";
}

std::string getComposerPath(const std::string& node, bool canonical) {
    std::string formatted = node;
    composerStringFormat(formatted);
    size_t sep = formatted.find(';');
    std::string path = sep == std::string::npos ? formatted : formatted.substr(0, sep);
    return canonical ? composerCanonicalRootDir(path) : path;
}

std::string getComposerPathTag(const std::string& node) {
    std::string formatted = node;
    composerStringFormat(formatted);
    size_t second = getIndexOfNthChar(formatted, ';', 2);
    return second == std::string::npos ? formatted : formatted.substr(0, second);
}

ComposerNodeParts getComposerPathTagValue(const std::string& node, int* parts) {
    std::string formatted = node;
    composerStringFormat(formatted);
    ComposerNodeParts out;
    size_t first = formatted.find(';');
    if (first == std::string::npos) {
        out.path = formatted;
        out.parts = 1;
    } else {
        out.path = formatted.substr(0, first);
        size_t second = formatted.find(';', first + 1);
        if (second == std::string::npos) {
            out.tag = formatted.substr(first + 1);
            out.parts = 2;
        } else {
            out.tag = formatted.substr(first + 1, second - first - 1);
            out.value = VRC::StringUtil::str2num<float>(formatted.substr(second + 1));
            out.parts = 3;
        }
    }
    if (parts) *parts = out.parts;
    return out;
}

ComposerPathTag::ComposerPathTag(const std::string& node) {
    ComposerNodeParts p = getComposerPathTagValue(node);
    path = composerCanonicalRootDir(p.path);
    tag = p.tag;
}

ComposerPathTag::ComposerPathTag(const std::string& p, const std::string& t)
    : path(composerCanonicalRootDir(p)), tag(t) {}

bool isSceneKeyConflict(const std::string& a, const std::string& b) {
    const size_t starA = a.find('*');
    const size_t starB = b.find('*');
    const std::string cutA = a.substr(0, starA);
    const std::string cutB = b.substr(0, starB);
    if (starA != std::string::npos && cutB.size() >= cutA.size()) return cutB.compare(0, cutA.size(), cutA) == 0;
    if (starB != std::string::npos && cutA.size() >= cutB.size()) return cutA.compare(0, cutB.size(), cutB) == 0;
    return cutA == cutB;
}

}  // namespace VQE
