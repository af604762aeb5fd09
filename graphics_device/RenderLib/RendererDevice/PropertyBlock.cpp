#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

namespace LustrinEngine {

SymbolType calSymbolType(unsigned char rows, unsigned char columns, unsigned int textureKind) {
    if (rows == 1 && columns == 1) return SymbolType::Float;
    if (rows == 1 && columns == 3) return SymbolType::Float3;
    if (rows == 1 && columns == 4) return SymbolType::Float4;
    if (rows == 4 && columns == 4) return SymbolType::Float4x4;
    if (rows == 1 && columns == 2) {
        switch (textureKind) {
            case kPropertyNoTexture: return SymbolType::Float2;
            case kPropertyTexture2D: return SymbolType::Texture2D;
            case kPropertyTextureCube: return SymbolType::TextureCube;
            case kPropertyBuffer: return SymbolType::Buffer;
            case kPropertyBufferAlt: return SymbolType::BufferAlt;
            default: return SymbolType::Unknown;
        }
    }
    return SymbolType::Unknown;
}

}  // namespace LustrinEngine
