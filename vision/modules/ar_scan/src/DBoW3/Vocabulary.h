#pragma once
// Bag-of-words vocabulary: a tree of descriptor clusters whose leaves are the
// visual words.  A descriptor is assigned to the word reached by descending
// from the root to the nearest child at every level.  The AR scan loads one
// from a buffer or trains one from its templates' descriptors.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace DBoW3 {

class GeneralScoring;
class ByteReader;

// Word id -> value of a bag-of-words vector.
using BowVector = std::map<uint32_t, double>;
// Node id -> indices of the descriptors that passed through it.
using FeatureVector = std::map<uint32_t, std::vector<unsigned int>>;

enum WeightingType { TF_IDF = 0, TF = 1, IDF = 2, BINARY = 3 };
enum ScoringType { L1_NORM = 0, L2_NORM = 1, CHI_SQUARE = 2, KL = 3, BHATTACHARYYA = 4, DOT_PRODUCT = 5 };

class Vocabulary {
public:
    static constexpr uint64_t kMagic = 88877711233ULL;

    struct Node {
        uint32_t id = 0;
        double weight = 0;
        std::vector<uint32_t> children;
        uint32_t parent = 0;
        cv::Mat descriptor;
        uint32_t word_id = 0;

        bool isLeaf() const { return children.empty(); }
    };

    Vocabulary(int k = 10, int L = 5, int weighting = TF_IDF, int scoring = L1_NORM);
    Vocabulary(const Vocabulary& other);
    Vocabulary& operator=(const Vocabulary& other);
    virtual ~Vocabulary();

    // Training (the tree and words are replaced; k, L and the types stay
    // unless given).  Throws std::runtime_error for k or L below 1.
    virtual void create(const std::vector<cv::Mat>& training_features);
    virtual void create(const std::vector<std::vector<cv::Mat>>& training_features);
    virtual void create(const std::vector<std::vector<cv::Mat>>& training_features, int k, int L);
    virtual void create(const std::vector<std::vector<cv::Mat>>& training_features, int k, int L, int weighting,
                        int scoring);

    // Number of words.
    virtual unsigned int size() const;
    virtual bool empty() const;

    // Bag-of-words vector of a list of descriptors, weighted by the weighting
    // type and normalised as the scoring object asks.
    virtual void transform(const std::vector<cv::Mat>& features, BowVector& v) const;
    // One (word id, distance) pair per descriptor, in input order; empty when
    // there are no words.  Throws "TODO FUNCTION" above weighting type 1.
    virtual void transform_to_word_id(const std::vector<cv::Mat>& features,
                                      std::vector<std::pair<int, double>>& words) const;
    // The same forms over the rows of one matrix.
    virtual void transform(const cv::Mat& features, BowVector& v) const;
    // Bag-of-words vector plus, per node `levelsup` levels above each word,
    // the indices of the descriptors that reached it.
    virtual void transform(const std::vector<cv::Mat>& features, BowVector& v, FeatureVector& fv,
                           int levelsup) const;

    // The node `levelsup` levels above a word's node (the root at most).
    virtual uint32_t getParentNode(uint32_t wid, int levelsup) const;
    // A word's centre (empty for an unknown word) and weight (0 for one).
    virtual cv::Mat getWord(uint32_t wid) const;
    virtual double getWordWeight(uint32_t wid) const;
    // Sets the weight of every word below minWeight to 0; returns how many.
    virtual int stopWords(double minWeight);

    // Single descriptors: the word id (0 when there are no words) ...
    virtual uint32_t transform(const cv::Mat& feature) const;
    // ... and the word id with the distance to the word's centre; false when
    // there are no words.
    virtual bool transform(const cv::Mat& feature, uint32_t& word_id, double& value) const;

    // Throws "Vocabulary::load failed" for a null buffer or length 0 and the
    // errors of fromStream.
    void load(const char* buffer, unsigned int length);
    // Replaces everything with the stream's vocabulary.  Throws
    // std::runtime_error("Vocabulary::fromStream is not of appropriate type")
    // for any stream that does not check out; the vocabulary is then empty.
    void fromStream(std::istream& in);
    void toStream(std::ostream& out, bool compressed = true) const;

    int getBranchingFactor() const { return m_k; }
    int getDepthLevels() const { return m_L; }
    int getWeightingType() const { return m_weighting; }
    int getScoringType() const { return m_scoring; }
    const GeneralScoring* getScoringObject() const { return m_scoring_object.get(); }
    const std::vector<Node>& getNodes() const { return m_nodes; }
    // Node id of a word (the word list as loaded or built).
    uint32_t getWordNode(uint32_t wid) const { return m_words.at(wid); }

protected:
    // k-means++ seeding of up to k centres.
    virtual void initiateClusters(const std::vector<cv::Mat>& descriptors, std::vector<cv::Mat>& clusters) const;
    void initiateClustersKMpp(const std::vector<cv::Mat>& descriptors, std::vector<cv::Mat>& clusters) const;
    void HKmeansStep(uint32_t parent_id, const std::vector<cv::Mat>& descriptors, int current_level);
    // Rebuilds the word list from the leaves, in node order from node 1.
    void createWords();
    void setNodeWeights(const std::vector<std::vector<cv::Mat>>& training_features);

private:
    void createScoringObject();
    void readPayload(ByteReader& in, uint32_t nodeCount);
    void writePayload(std::ostream& out) const;
    // Leaf reached from the root; false when the tree has no words.
    bool descend(const cv::Mat& feature, uint32_t& leaf, double& value) const;

    int m_k;
    int m_L;
    int m_weighting;
    int m_scoring;
    std::unique_ptr<GeneralScoring> m_scoring_object;
    std::vector<Node> m_nodes;
    // Node id of each word.
    std::vector<uint32_t> m_words;
};

}  // namespace DBoW3
}  // namespace vorpa
