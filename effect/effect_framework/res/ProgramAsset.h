#pragma once
// The vertex and fragment shader files of one program (type 3).  The files
// are read in the background; the program is built from the copied sources
// on the frame thread by the resource loader.

#include <memory>
#include <string>

#include "effect/effect_framework/res/AssetBase.h"

namespace VRC {
class File;
}

namespace VQE {

class ProgramAsset : public AssetBase {
public:
    ProgramAsset(const std::string& name, const std::string& vertexShaderPath,
                 const std::string& fragmentShaderPath);
    ~ProgramAsset() override;

    bool isValid() override;
    bool loadContent() override;
    // Releases the files; the copied sources stay.
    void unloadContent() override;

    const std::string& getVertexSource() const { return m_vertexSource; }
    const std::string& getFragmentSource() const { return m_fragmentSource; }
    const std::string& getVertexShaderPath() const { return m_vertexShaderPath; }
    const std::string& getFragmentShaderPath() const { return m_fragmentShaderPath; }

private:
    std::unique_ptr<VRC::File> readShader(const std::string& path) const;

    std::unique_ptr<VRC::File> m_vertexShaderFile;
    std::unique_ptr<VRC::File> m_fragmentShaderFile;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::string m_vertexShaderPath;
    std::string m_fragmentShaderPath;
};

}  // namespace VQE
