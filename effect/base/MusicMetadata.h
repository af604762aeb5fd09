#pragma once
// The named number arrays of a music-beat file: a JSON object whose members
// are float arrays ("beats": [...], "onsets": [...]).  The music-beat
// capability reads it by key.  Parsing the file that is already loaded is a
// no-op, so the capability may call parseFile every frame; `changed` tells it
// whether the data it holds is new.  Used on one thread.

#include <map>
#include <string>
#include <vector>

struct cJSON;

namespace VQE {

class MusicMetadata {
public:
    MusicMetadata() = default;
    virtual ~MusicMetadata() = default;

    // 0, or -1 when the file cannot be read or is not JSON (the data is then empty).
    int parseFile(const std::string& path);
    // Replaces the data with the members of `root`; the file path is kept.
    int parseData(const cJSON* root);
    // Adds the members of `root` to the data; -1 when root is no object or array.
    int parseJson(const cJSON* root);

    // The list under `key`; an absent key is entered with an empty list.
    std::vector<float>& get(const std::string& key) { return m_metadata[key]; }
    void clear();

    bool isChanged() const { return m_changed; }
    const std::string& getFilePath() const { return m_filePath; }
    const std::map<std::string, std::vector<float>>& getAll() const { return m_metadata; }

private:
    std::map<std::string, std::vector<float>> m_metadata;
    std::string m_filePath;
    bool m_changed = false;
};

}  // namespace VQE
