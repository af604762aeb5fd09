#pragma once
// What the V6 feature asks of its filter: gains by key.  Both calls answer
// -1 for a key they do not know and 0 otherwise.

#include <string>

namespace VQE {

class FaceDistortionV6FilterInterface {
public:
    virtual ~FaceDistortionV6FilterInterface() = default;
    // Every landmark of the key gets the gain.
    virtual int setIntensity(const std::string& key, float value) = 0;
    // The gain of the key's last landmark.
    virtual int getIntensity(const std::string& key, float& value) = 0;
};

}  // namespace VQE
