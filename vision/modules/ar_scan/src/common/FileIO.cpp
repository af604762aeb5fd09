#include "vision/modules/ar_scan/src/common/FileIO.h"

namespace vorpa {
namespace arscan_common {

std::vector<std::string> FileIO::SplitString(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : text) {
        if (ch == delimiter) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    pieces.push_back(piece);
    return pieces;
}

}  // namespace arscan_common
}  // namespace vorpa
