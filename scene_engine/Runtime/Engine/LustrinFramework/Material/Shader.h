#pragma once
// One programmable stage as source text, optionally read from an asset file,
// with the names of the macros it declares.  Passes keep lists of shaders per
// graphics back end; the stored form carries the source path, and the text is
// read on demand (it is not serialised).

#include <string>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

RTTI* _RTTIOf(const LTGShaderType*);

class Shader : public Object {
    LTG_DECLARE_RTTI(Shader)
public:
    Shader() = default;

    // 0 (no stage) until set.
    LTGShaderType getType() const { return m_type; }
    void setType(LTGShaderType t) { m_type = t; }
    const std::string& getSource() const { return m_source; }
    void setSource(const std::string& s) { m_source = s; }
    const std::string& getSourcePath() const { return m_sourcePath; }
    void setSourcePath(const std::string& p) { m_sourcePath = p; }
    const PrimitiveVector<std::string>& getMacros() const { return m_macros; }
    void setMacros(const PrimitiveVector<std::string>& m) { m_macros = m; }

    // Replaces the source with the bytes of the file at the source path,
    // resolved by the shader's asset manager; a missing, unreadable or empty
    // file leaves it as it was and logs.
    void readShaderSource();

protected:
    ~Shader() override = default;

private:
    LTGShaderType m_type = LTGShaderType(0);
    std::string m_source;
    std::string m_sourcePath;
    PrimitiveVector<std::string> m_macros;
};

}  // namespace LustrinEngine
