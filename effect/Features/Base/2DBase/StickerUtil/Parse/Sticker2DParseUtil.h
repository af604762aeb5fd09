#pragma once
// Reads a sticker configuration file: its "parts" (in document order) and
// "version".  The first part failing fails the file; a later failing part
// ends the list, keeping the parts read before it.

#include <string>

struct cJSON;

namespace VQE {

struct vqe_2dsticker_st;

class Sticker2DParseUtil {
public:
    // Reads, parses and budgets the file; parts end up in ascending zPosition.
    static bool parseStickerConfigFile(const std::string& configPath, const std::string& resourceDir,
                                       vqe_2dsticker_st& sticker, int memoryCacheMB);
    static bool parseStickerConfig(const cJSON* root, const std::string& resourceDir, vqe_2dsticker_st& sticker);
};

}  // namespace VQE
