#pragma once
// Composer node strings: "path", "path;tag" or "path;tag;value" (a ":" counts
// as ";"), and scene keys, where a "*" makes the text before it a prefix.

#include <functional>
#include <string>

namespace VQE {

// Replaces every ":" by ";" in place.
void composerStringFormat(std::string& node);

// Position of the n-th `c` at or after `start`; npos when there are fewer; 0 for n < 1.
size_t getIndexOfNthChar(const std::string& text, char c, int n, size_t start = 0);

// The path itself when it ends in "/", "/" when empty, else the path and "/".
std::string composerCanonicalRootDir(const std::string& path);

// The path part of a node (before the first separator), optionally canonical.
std::string getComposerPath(const std::string& node, bool canonical);

// "path;tag" of a node (the text before the second separator), or the whole node.
std::string getComposerPathTag(const std::string& node);

struct ComposerNodeParts {
    std::string path;  // as written, not canonical
    std::string tag;
    float value = 0.f;
    int parts = 1;
};
ComposerNodeParts getComposerPathTagValue(const std::string& node, int* parts = nullptr);

// A node addressed by its canonical root folder and its tag.
struct ComposerPathTag {
    explicit ComposerPathTag(const std::string& node);
    ComposerPathTag(const std::string& path, const std::string& tag);
    std::string path;
    std::string tag;
};

inline bool operator==(const ComposerPathTag& a, const ComposerPathTag& b) {
    return a.path == b.path && a.tag == b.tag;
}
inline bool operator!=(const ComposerPathTag& a, const ComposerPathTag& b) { return !(a == b); }

struct ComposerPathTagHash {
    size_t operator()(const ComposerPathTag& k) const {
        return std::hash<std::string>()(k.path) ^ std::hash<std::string>()(k.tag);
    }
};

// One node value the app set: path as written, the key and the value.
struct ComposerPathTagValue {
    std::string path;
    std::string tag;
    float value = 0.f;
};

// Whether two scene keys exclude each other ("face*" covers "face_sticker").
bool isSceneKeyConflict(const std::string& a, const std::string& b);

inline const std::string& jnGetTagMark(const std::string& text) { return text; }
inline void jnGetRealPath(std::string&) {}

}  // namespace VQE
