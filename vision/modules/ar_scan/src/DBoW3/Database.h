#pragma once
// Image database of the AR scan: the templates' descriptors indexed by word
// (an inverted file), with each stored descriptor's keypoint position and
// each template's picture size.  A query answers, per query descriptor,
// every stored descriptor of the same word, nearest first.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/ar_scan/src/DBoW3/QueryResults.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"

namespace vorpa {
namespace DBoW3 {

class Database {
public:
    // One entry of the inverted file.
    struct IFPair {
        uint32_t entry_id = 0;
        // Distance of the stored descriptor to its word's centre.
        double word_weight = 0;
        int32_t descriptor_index = 0;
    };
    using IFRow = std::vector<IFPair>;

    explicit Database(const Vocabulary& voc, bool use_di = false, int di_levels = 0);
    Database(Database&&) = default;
    Database& operator=(Database&&) = default;
    virtual ~Database();

    // A database stream inside the compressed container: the vocabulary,
    // then the inverted file, stored descriptors, keypoint positions and
    // sizes.  load_compressed replaces everything or, for a stream that does
    // not check out, throws std::runtime_error and changes nothing.
    virtual void save_compressed(std::ostream& out) const;
    virtual void load_compressed(std::istream& in);

    // Replaces the held copy of the vocabulary and clears.
    void setVocabulary(const Vocabulary& voc);
    const Vocabulary* getVocabulary() const { return m_voc.get(); }

    // Empties the inverted file and the stored descriptors; keypoint
    // positions and sizes stay.
    void clear();

    // Stores the rows of `features` as one template; returns its entry id.
    // The optional vectors receive the template's bag-of-words vector and
    // its feature vector at the direct-index levels.
    uint32_t add(const cv::Mat& features, BowVector* bowvec = nullptr, FeatureVector* fvec = nullptr);
    // Indexes one template's (word id, distance) pairs.  Throws
    // "not implement" with the direct index on.
    uint32_t add_distence(const std::vector<std::pair<int, double>>& words);
    void addKeypoints(const std::vector<cv::KeyPoint>& keypoints);
    void addSizes(const cv::Size& size);

    // One list per row of `features`, in row order: the stored descriptors of
    // the row's word, nearest first, with their keypoint positions.
    void query_match(const cv::Mat& features, std::vector<std::vector<query_result_instance>>& results) const;

    uint32_t size() const { return m_nEntries; }
    uint32_t descriptorCount() const { return m_nDescriptors; }
    const std::vector<IFRow>& getInvertedFile() const { return m_ifile; }
    const std::vector<cv::Mat>& getDescriptors() const { return m_descriptors; }
    const std::vector<cv::Point2f>& getKeypoints() const { return m_keypoints; }
    const std::vector<cv::Size>& getSizes() const { return m_sizes; }
    bool usingDirectIndex() const { return m_use_di; }
    int getDirectIndexLevels() const { return m_dilevels; }

private:
    std::unique_ptr<Vocabulary> m_voc;
    bool m_use_di;
    int m_dilevels;
    std::vector<IFRow> m_ifile;
    std::vector<cv::Mat> m_descriptors;
    std::vector<cv::Point2f> m_keypoints;
    std::vector<cv::Size> m_sizes;
    uint32_t m_nEntries = 0;
    uint32_t m_nDescriptors = 0;
};

}  // namespace DBoW3
}  // namespace vorpa
