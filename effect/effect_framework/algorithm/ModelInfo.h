#pragma once
// Statistics record of one loaded model: the name and folder it was asked
// under, the file it resolved to and that file's MD5.  The algorithm
// statistics report it; the resource finder fills it while it resolves a
// model.  Every setter marks the record changed; flush() clears the record
// and the mark.

#include <cstdint>
#include <string>

#include "effect/effect_framework/algorithm/StatisticsInfo.h"

namespace VQE {

class ModelInfo : public StatisticsInfo {
public:
    // "dir/name_v2.model": folder "dir", name "name".
    void setModelName(const std::string& name);
    // Stores the path and, when one can be had, its MD5 (see getModelMd5).
    void setModelPath(const std::string& path);
    void setModelMD5(const std::string& md5);
    void setAlgorithmName(const std::string& name) {
        m_algorithmName = name;
        m_changed = true;
    }
    void setModelSize(int64_t size) { m_size = size; }

    // The MD5 that a model path names: the 32 hex digits after its last
    // "_md5", else the digest of the file itself (a "file://" prefix is
    // allowed), else empty.
    static std::string getModelMd5(const std::string& path);

    // Empties name, folder, path, MD5 and size; the algorithm name stays,
    // because the wrapper that owns the record names it once.
    void clear() override;
    // Clears the record and its changed mark.
    void flush() override;
    // "name", "md5", "path", "model_dir", "size", "algorithm_name".
    cJSON* dump() const override;

    const std::string& name() const { return m_name; }
    const std::string& modelDir() const { return m_modelDir; }
    const std::string& md5() const { return m_md5; }
    const std::string& path() const { return m_path; }
    const std::string& algorithmName() const { return m_algorithmName; }
    int64_t size() const { return m_size; }

private:
    std::string m_name;
    std::string m_modelDir;
    std::string m_md5;
    std::string m_path;
    std::string m_algorithmName;
    int64_t m_size = 0;
};

}  // namespace VQE
