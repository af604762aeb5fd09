#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"

#include "foundation/Files/File.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(ShaderType, LTGShaderType, "ShaderType", "LTGShaderType",
              addEnum("VERTEX", 1); addEnum("FRAGMENT", 2); addEnum("COMPUTE", 3);)

LTG_CLASS_RTTI(Shader, Object, "Shader", "LustrinEngine::Shader",
               Property::bind("type", &Shader::getType, &Shader::setType, 7);
               Property::bind("sourcePath", &Shader::getSourcePath, &Shader::setSourcePath, 7);
               Property::bind("macros", &Shader::getMacros, &Shader::setMacros, 7);
               Property::bind("source", &Shader::getSource, &Shader::setSource, 6);)

void Shader::readShaderSource() {
    AssetManager* m_assetManager = getAssetManager();
    LE_ASSERT_RETURN(m_assetManager);
    if (m_sourcePath.empty()) return;
    const std::string full = m_assetManager->getFullPath(m_sourcePath);
    std::unique_ptr<File> file = full.empty() ? nullptr : FileUtils::readFile(full);
    if (file && file->data && file->size > 0) {
        m_source.assign(reinterpret_cast<const char*>(file->data.get()), size_t(file->size));
        return;
    }
    LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "Read shader file:%s failed!", full.c_str());
}

}  // namespace LustrinEngine
