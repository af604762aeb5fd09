#include "second_engine/AssetModule/Module/AImage.h"

namespace YM {

bool AImage::Refuse(Operation op) const {
    static const char* const PNG = "RawPNG not supported, please modify 'YMConfig' file ";
    static const char* const JPEG = "RawJPEG not supported, please modify 'YMConfig' file ";
    static const char* const RGBE = "RawRGBE not supported, please modify 'YMConfig' file ";
    // Rows: operation; columns: image types 6, 7 and 8.
    static const char* const messages[4][3] = {
        {PNG, JPEG, RGBE},
        {PNG, JPEG, "Save(Archive& Ar) RawRGBE not supported "},
        {PNG, JPEG, RGBE},
        {PNG, "Load(Archive& Ar) RawJPEG not supported ", "Load(Archive& Ar) RawRGBE not supported "},
    };
    if (m_imageType >= AT_RAW_PNG && m_imageType <= AT_RAW_RGBE)
        LogSystem::OutputToConsole(LogSystem::Error, "%s", messages[op][m_imageType - AT_RAW_PNG]);
    else
        LogSystem::OutputToConsole(LogSystem::Error, "Invalid Image Type[%u] !", m_imageType);
    return false;
}

bool AImage::Save(const char* path) {
    if (!path) {
        LogSystem::OutputToConsole(LogSystem::Error, "AImage Save sFullPath is nullptr");
        return false;
    }
    return Refuse(SAVE_PATH);
}

bool AImage::Save(Archive&) { return Refuse(SAVE_ARCHIVE); }

bool AImage::Load(const char* path) {
    if (!path) {
        LogSystem::OutputToConsole(LogSystem::Error, "AImage Load sFullPath is nullptr");
        return false;
    }
    return Refuse(LOAD_PATH);
}

bool AImage::Load(Archive&) { return Refuse(LOAD_ARCHIVE); }

}  // namespace YM
