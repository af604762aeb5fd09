#pragma once
#include <string>
#include <vector>

namespace vorpa {
namespace arscan_common {

class FileIO {
public:
    // Pieces of text between delimiters; every delimiter ends a piece (empty
    // ones too) and the last piece is always there, so an empty text gives
    // one empty piece.
    static std::vector<std::string> SplitString(const std::string& text, char delimiter);
};

}  // namespace arscan_common
}  // namespace vorpa
