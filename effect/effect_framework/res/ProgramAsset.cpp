#include "effect/effect_framework/res/ProgramAsset.h"

#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {

namespace {
bool usable(const std::unique_ptr<VRC::File>& file) {
    return file && file->getData() && file->getSize() > 0;
}
}  // namespace

ProgramAsset::ProgramAsset(const std::string& name, const std::string& vertexShaderPath,
                           const std::string& fragmentShaderPath)
    : AssetBase(name), m_vertexShaderPath(vertexShaderPath), m_fragmentShaderPath(fragmentShaderPath) {
    m_type = TYPE_PROGRAM;
}

ProgramAsset::~ProgramAsset() = default;

std::unique_ptr<VRC::File> ProgramAsset::readShader(const std::string& path) const {
    std::string file;
    if (!resolvePath(path, file)) return nullptr;
    return VRC::FileUtil::readFile(file.c_str());
}

bool ProgramAsset::isValid() { return usable(m_vertexShaderFile) && usable(m_fragmentShaderFile); }

bool ProgramAsset::loadContent() {
    m_vertexShaderFile = readShader(m_vertexShaderPath);
    if (!usable(m_vertexShaderFile)) {
        VQE_LOGE("ProgramAsset Error: m_vertexShaderFile invalid %s", m_vertexShaderPath.c_str());
        return false;
    }
    m_fragmentShaderFile = readShader(m_fragmentShaderPath);
    if (!usable(m_fragmentShaderFile)) {
        VQE_LOGE("ProgramAsset Error: m_fragmentShaderFile invalid %s", m_fragmentShaderPath.c_str());
        return false;
    }
    m_size = m_vertexShaderFile->getSize() + m_fragmentShaderFile->getSize();
    m_vertexSource = reinterpret_cast<const char*>(m_vertexShaderFile->getData());
    m_fragmentSource = reinterpret_cast<const char*>(m_fragmentShaderFile->getData());
    return true;
}

void ProgramAsset::unloadContent() {
    m_vertexShaderFile.reset();
    m_fragmentShaderFile.reset();
    m_size = -1;
}

}  // namespace VQE
