#pragma once
// A 2D texture bound to one detected face (faceIndex, from 0) and to the
// name of the material matrix that receives that face's mask transform.

#include <cstdint>
#include <string>

#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"

namespace LustrinEngine {

class FacesTexture2D : public Texture2D {
    LTG_DECLARE_RTTI(FacesTexture2D)
public:
    FacesTexture2D() = default;
    uint32_t getFaceIndex() const { return m_faceIndex; }
    void setFaceIndex(uint32_t i) { m_faceIndex = i; }
    const std::string& getMatrixName() const { return m_matrixName; }
    void setMatrixName(const std::string& name) { m_matrixName = name; }

protected:
    ~FacesTexture2D() override = default;

private:
    uint32_t m_faceIndex = 0;
    std::string m_matrixName;
};

}  // namespace LustrinEngine
