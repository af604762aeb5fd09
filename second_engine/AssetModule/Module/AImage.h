#pragma once
// An encoded image held in memory. Image files have no archive form, so every
// save and load refuses with the reason.
#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

class AImage : public AAsset {
public:
    explicit AImage(uint32_t imageType) : m_imageType(imageType) {}
    std::vector<uint8_t> data;

    uint32_t GetType() const override { return m_imageType; }
    bool IsValid() const override { return !data.empty(); }
    uint64_t GetMemoryUsage() const override { return sizeof(*this) + path.size() + data.capacity(); }
    bool Save(const char* path) override;
    bool Save(Archive& ar) override;
    bool Load(const char* path) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "AImage"; }
    const char* Extension() const override { return ""; }

private:
    enum Operation { SAVE_PATH, SAVE_ARCHIVE, LOAD_PATH, LOAD_ARCHIVE };
    bool Refuse(Operation op) const;
    uint32_t m_imageType;
};

}  // namespace YM
