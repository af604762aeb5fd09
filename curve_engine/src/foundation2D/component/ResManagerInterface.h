#pragma once
// The resource provider a host gives a scene's SpriteSystem: sprites without
// a texture ask it for one by asset path.  The curve engine has no
// implementation of its own.

#include <string>

namespace VRC {
class Texture;
}

class ResManagerInterface {
public:
    virtual ~ResManagerInterface() = default;
    virtual bool loadTexture(const std::string& fullPath) = 0;
    virtual bool loadTextureAsync(const std::string& fullPath) = 0;
    // Null while the texture is not (yet) available.
    virtual VRC::Texture* getTexture(const std::string& name) = 0;
    virtual std::string getAbsPath(const std::string& name) = 0;
};
