#pragma once
// Descriptions from which the asset loader makes assets: what a feature needs
// of its package, before anything is read.  The root directory (or, when set,
// the source directory) is the folder the description's paths are relative
// to; the made asset keeps it and never reads outside it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VQE {

class AssetBase;

class AssetDescBase {
public:
    explicit AssetDescBase(const std::string& name) : m_name(name) {}
    virtual ~AssetDescBase() = default;
    AssetDescBase(const AssetDescBase&) = delete;
    AssetDescBase& operator=(const AssetDescBase&) = delete;

    // A new asset named like the description, with its folder set.
    virtual std::unique_ptr<AssetBase> generateAsset() = 0;

    void setRootDir(const std::string& dir) { m_rootDir = dir; }
    const std::string& getRootDir() const { return m_rootDir; }
    void setSourceDir(const std::string& dir) { m_sourceDir = dir; }
    // The source directory, or the root directory when none is set.
    const std::string& getSourceDir() const { return m_sourceDir.empty() ? m_rootDir : m_sourceDir; }

    // The name can be given once: later calls leave a non-empty name alone.
    void setName(const char* name) {
        if (m_name.empty() && name) m_name = name;
    }
    void setName(const std::string& name) {
        if (m_name.empty()) m_name = name;
    }
    const std::string& getName() const { return m_name; }
    void setAlias(const std::string& alias) { m_alias = alias; }
    const std::string& getAlias() const { return m_alias; }
    void setId(int32_t id) { m_id = id; }
    int32_t getId() const { return m_id; }

protected:
    std::string m_rootDir;
    std::string m_sourceDir;
    std::string m_name;
    std::string m_alias;
    int32_t m_id = -1;
};

class ImageAssetDesc : public AssetDescBase {
public:
    ImageAssetDesc(const std::string& name, const std::string& path) : AssetDescBase(name), m_path(path) {}
    std::unique_ptr<AssetBase> generateAsset() override;
    const std::string& getPath() const { return m_path; }

private:
    std::string m_path;
};

class ProgramAssetDesc : public AssetDescBase {
public:
    ProgramAssetDesc(const std::string& name, const std::string& vertexShaderPath,
                     const std::string& fragmentShaderPath)
        : AssetDescBase(name), m_vertexShaderPath(vertexShaderPath), m_fragmentShaderPath(fragmentShaderPath) {}
    std::unique_ptr<AssetBase> generateAsset() override;

private:
    std::string m_vertexShaderPath;
    std::string m_fragmentShaderPath;
};

// The descriptions of one group, loaded together under the request's name.
class AssetRequest {
public:
    AssetRequest() = default;
    explicit AssetRequest(const std::string& name) : m_name(name) {}

    void add(std::unique_ptr<AssetDescBase> desc) {
        if (desc) m_descs.push_back(std::move(desc));
    }
    bool hasDesc() const { return !m_descs.empty(); }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    std::vector<std::unique_ptr<AssetDescBase>>& getDescs() { return m_descs; }

private:
    std::string m_name;
    std::vector<std::unique_ptr<AssetDescBase>> m_descs;
};

}  // namespace VQE
