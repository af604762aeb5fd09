// The AR scan's readers of outside bytes: vocabulary streams (plain and
// compressed), model buffers (plain and in the compressed container), the
// container and the block codec alone, and database streams.  The first byte
// picks the reader; a vocabulary that loads is then used for word assignment
// and a database query, so a tree that loads but cannot be descended shows.
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/quicklz/QuickLz.h"
#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"
#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/src/core/Serialization.h"

namespace {

void useVocabulary(const vorpa::DBoW3::Vocabulary& voc) {
    cv::Mat query(3, 32, CV_8U);
    for (int i = 0; i < query.rows * query.cols; ++i) query.data[i] = uint8_t(i * 37);
    vorpa::DBoW3::Database db(voc, false, 0);
    db.add(query);
    std::vector<std::vector<vorpa::DBoW3::query_result_instance>> results;
    db.query_match(query, results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t which = data[0] % 5;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (which) {
            case 0: {
                vorpa::DBoW3::Vocabulary voc;
                voc.load(bytes.data(), static_cast<unsigned int>(bytes.size()));
                if (voc.getWeightingType() <= 1) useVocabulary(voc);
                break;
            }
            case 1:
            case 2: {
                std::vector<cv::Mat> descriptors;
                std::vector<std::vector<cv::KeyPoint>> keypoints;
                std::vector<cv::Size> sizes;
                std::vector<std::string> names;
                vorpa::grid::Serialization::LoadFromBuffer(bytes.data(), bytes.size(), descriptors, keypoints, sizes,
                                                           names, which == 2);
                break;
            }
            case 3: {
                std::istringstream in(bytes);
                vorpa::DBoW3::CompressedContainer::read(in, "refused");
                std::vector<uint8_t> out(10000);
                platform::quicklz::decompress(bytes.data(), bytes.size(), out.data(), out.size(), nullptr);
                break;
            }
            case 4: {
                vorpa::DBoW3::Database db{vorpa::DBoW3::Vocabulary()};
                std::istringstream in(bytes);
                db.load_compressed(in);
                cv::Mat query(2, 32, CV_8U, cv::Scalar(7));
                std::vector<std::vector<vorpa::DBoW3::query_result_instance>> results;
                db.query_match(query, results);
                break;
            }
        }
    } catch (const std::exception&) {
        // Refusals are the expected answer to most inputs.
    }
    return 0;
}
