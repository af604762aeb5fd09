#pragma once
// A gallery of known identities (one or more stored feature vectors each)
// and the matching of query vectors against it by one matrix product per
// call.  Single-threaded; owned by the clustering handle.

#include <istream>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vorpa {
namespace faceclusting {

class FaceRecognition {
public:
    // Parse the gallery bytes.  0; -5 when a declared length (name, counts,
    // vectors) runs past the bytes given or is negative; nothing is read
    // past the end and a failed parse keeps the previous gallery.
    int init_data(std::istream& in);
    int init_data(const char* data, int length);

    // One identity (0 ... K - 1) or -1 per query, appended in query order;
    // -1 when no gallery is loaded.
    int match_batch(const float* features, int count, std::vector<int>& out);
    int match_batch(const cv::Mat& queries, std::vector<int>& out);
    int _idx2id(int row) const;

    bool loaded() const { return m_loaded; }
    int dimension() const { return m_dim; }
    float threshold() const { return m_threshold; }
    void setThreshold(float threshold) { m_threshold = threshold; }

private:
    std::string m_name;
    int m_dim = 0;
    int m_identities = 0;
    bool m_loaded = false;
    std::vector<int> m_counts;
    cv::Mat m_gallery;  // N x D, CV_32F, identity by identity
    float m_threshold = 0.3f;
};

}  // namespace faceclusting
}  // namespace vorpa
