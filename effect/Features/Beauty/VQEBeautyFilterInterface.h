#pragma once
// What the beauty feature may ask of its current filter.
//
// Every beauty filter derives from one image-filter base and from this
// interface; the feature reaches its filter only through it.  Each operation
// does nothing unless a filter overrides it, so a filter takes only the values
// it draws.  The interface owns nothing and is never deleted through.

#include <map>
#include <string>

namespace VQE {

class VQEBeautyFilterInterface {
public:
    virtual void setSmoothIntensity(float) {}
    virtual void setSmooth(float) {}
    virtual void setBrighten(float) {}
    virtual void setSharpIntensity(float) {}
    virtual void setBrightenIntensity(float) {}
    // Path of the main look-up image.
    virtual void setLutPath(const std::string&) {}
    // Further look-up images by name.
    virtual void setLutExtPath(const std::map<std::string, std::string>&) {}
    // Path of the look-up image, read when the filter builds its passes.
    virtual void switchLUT(const std::string&) {}
    virtual void setVividIntensity(float) {}

protected:
    ~VQEBeautyFilterInterface() = default;
};

}  // namespace VQE
