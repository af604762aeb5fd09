#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"

#include <cmath>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/ByteReader.h"
#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"
#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"
#include "vision/modules/ar_scan/src/DBoW3/ScoringObject.h"

namespace vorpa {
namespace DBoW3 {

namespace {

const char* const kNotAppropriate = "Vocabulary::fromStream is not of appropriate type";
constexpr uint32_t kNoNode = std::numeric_limits<uint32_t>::max();
// The smallest node record: ids, weight and a descriptor header with one
// element.
constexpr uint64_t kMinNodeRecord = 4 + 4 + 8 + 12 + 1;
constexpr uint64_t kWordRecord = 4 + 4;

[[noreturn]] void refuse() { throw std::runtime_error(kNotAppropriate); }

template <class T>
void put(std::ostream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

template <class T>
void take(ByteReader& in, T& value) {
    if (!in.read(value)) refuse();
}

}  // namespace

Vocabulary::Vocabulary(int k, int L, int weighting, int scoring)
    : m_k(k), m_L(L), m_weighting(weighting), m_scoring(scoring) {
    createScoringObject();
}

Vocabulary::Vocabulary(const Vocabulary& other)
    : m_k(other.m_k),
      m_L(other.m_L),
      m_weighting(other.m_weighting),
      m_scoring(other.m_scoring),
      m_nodes(other.m_nodes) {
    createScoringObject();
    createWords();
}

Vocabulary& Vocabulary::operator=(const Vocabulary& other) {
    if (this == &other) return *this;
    m_k = other.m_k;
    m_L = other.m_L;
    m_weighting = other.m_weighting;
    m_scoring = other.m_scoring;
    createScoringObject();
    m_nodes = other.m_nodes;
    createWords();
    return *this;
}

Vocabulary::~Vocabulary() = default;

void Vocabulary::createScoringObject() {
    m_scoring_object.reset();
    switch (m_scoring) {
        case L1_NORM: m_scoring_object = std::make_unique<L1Scoring>(); break;
        case L2_NORM: m_scoring_object = std::make_unique<L2Scoring>(); break;
        case CHI_SQUARE: m_scoring_object = std::make_unique<ChiSquareScoring>(); break;
        case KL: m_scoring_object = std::make_unique<KLScoring>(); break;
        case BHATTACHARYYA: m_scoring_object = std::make_unique<BhattacharyyaScoring>(); break;
        case DOT_PRODUCT: m_scoring_object = std::make_unique<DotProductScoring>(); break;
        case 6: throw std::runtime_error("\n\tNot implement");
        default: break;
    }
}

unsigned int Vocabulary::size() const { return static_cast<unsigned int>(m_words.size()); }

bool Vocabulary::empty() const { return m_words.empty(); }

bool Vocabulary::descend(const cv::Mat& feature, uint32_t& leaf, double& value) const {
    if (m_words.empty() || m_nodes.empty()) return false;
    const bool binary = feature.type() == CV_8UC1;
    uint32_t current = 0;
    value = 0;
    // Every node of a checked tree has one parent that is not itself, so the
    // descent cannot pass more nodes than there are.
    for (size_t steps = 0; !m_nodes[current].isLeaf() && steps < m_nodes.size(); ++steps) {
        const auto& children = m_nodes[current].children;
        uint32_t best = children[0];
        double bestDistance = std::numeric_limits<double>::max();
        for (uint32_t child : children) {
            const cv::Mat& centre = m_nodes[child].descriptor;
            const double d = binary ? double(DescManip::distance_8uc1(feature, centre))
                                    : std::trunc(DescManip::distance(feature, centre));
            if (d < bestDistance) {
                bestDistance = d;
                best = child;
            }
        }
        current = best;
        value = bestDistance;
    }
    leaf = current;
    return true;
}

bool Vocabulary::transform(const cv::Mat& feature, uint32_t& word_id, double& value) const {
    uint32_t leaf = 0;
    if (!descend(feature, leaf, value)) return false;
    word_id = m_nodes[leaf].word_id;
    return true;
}

uint32_t Vocabulary::transform(const cv::Mat& feature) const {
    uint32_t word = 0;
    double value = 0;
    transform(feature, word, value);
    return word;
}

void Vocabulary::transform_to_word_id(const std::vector<cv::Mat>& features,
                                      std::vector<std::pair<int, double>>& words) const {
    words.clear();
    if (empty()) return;
    if (m_weighting > TF) throw std::runtime_error("TODO FUNCTION");
    words.reserve(features.size());
    for (const cv::Mat& f : features) {
        uint32_t word = 0;
        double value = 0;
        transform(f, word, value);
        words.emplace_back(static_cast<int>(word), value);
    }
}

void Vocabulary::transform(const std::vector<cv::Mat>& features, BowVector& v) const {
    FeatureVector unused;
    transform(features, v, unused, -1);
}

void Vocabulary::transform(const cv::Mat& features, BowVector& v) const {
    std::vector<cv::Mat> rows;
    rows.reserve(size_t(features.rows));
    for (int r = 0; r < features.rows; ++r) rows.push_back(features.row(r));
    transform(rows, v);
}

void Vocabulary::transform(const std::vector<cv::Mat>& features, BowVector& v, FeatureVector& fv,
                           int levelsup) const {
    v.clear();
    fv.clear();
    if (empty()) return;
    const bool accumulate = m_weighting == TF_IDF || m_weighting == TF;
    for (size_t i = 0; i < features.size(); ++i) {
        uint32_t word = 0;
        double value = 0;
        if (!transform(features[i], word, value)) continue;
        const double weight = getWordWeight(word);
        if (levelsup >= 0) fv[getParentNode(word, levelsup)].push_back(static_cast<unsigned int>(i));
        if (weight <= 0) continue;
        if (accumulate)
            v[word] += weight;
        else
            v[word] = weight;
    }
    if (v.empty()) return;
    LNorm norm = L1;
    if (m_scoring_object && m_scoring_object->mustNormalize(norm)) {
        double total = 0;
        for (const auto& [word, value] : v) total += norm == L1 ? std::fabs(value) : value * value;
        if (norm == L2) total = std::sqrt(total);
        if (total > 0)
            for (auto& entry : v) entry.second /= total;
    } else if (accumulate) {
        const double n = double(v.size());
        for (auto& entry : v) entry.second /= n;
    }
}

uint32_t Vocabulary::getParentNode(uint32_t wid, int levelsup) const {
    if (wid >= m_words.size()) return 0;
    uint32_t node = m_words[wid];
    for (size_t steps = 0; levelsup > 0 && node != 0 && steps < m_nodes.size(); ++steps, --levelsup)
        node = m_nodes[node].parent;
    return node;
}

cv::Mat Vocabulary::getWord(uint32_t wid) const {
    return wid < m_words.size() ? m_nodes[m_words[wid]].descriptor : cv::Mat();
}

double Vocabulary::getWordWeight(uint32_t wid) const {
    return wid < m_words.size() ? m_nodes[m_words[wid]].weight : 0.0;
}

int Vocabulary::stopWords(double minWeight) {
    int stopped = 0;
    for (uint32_t node : m_words) {
        if (m_nodes[node].weight < minWeight) {
            m_nodes[node].weight = 0;
            ++stopped;
        }
    }
    return stopped;
}

void Vocabulary::load(const char* buffer, unsigned int length) {
    if (buffer == nullptr || length == 0) throw std::runtime_error("Vocabulary::load failed");
    std::istringstream in(std::string(buffer, length));
    fromStream(in);
}

void Vocabulary::fromStream(std::istream& in) {
    m_nodes.clear();
    m_words.clear();
    try {
        uint64_t magic = 0;
        uint8_t compressed = 0;
        uint32_t nodeCount = 0;
        in.read(reinterpret_cast<char*>(&magic), sizeof(magic));
        if (size_t(in.gcount()) != sizeof(magic) || magic != kMagic) refuse();
        in.read(reinterpret_cast<char*>(&compressed), sizeof(compressed));
        if (in.gcount() != 1) refuse();
        in.read(reinterpret_cast<char*>(&nodeCount), sizeof(nodeCount));
        if (size_t(in.gcount()) != sizeof(nodeCount)) refuse();
        if (nodeCount == 0) return;
        std::string payload = compressed ? CompressedContainer::read(in, kNotAppropriate)
                                         : std::string(std::istreambuf_iterator<char>(in), {});
        ByteReader reader(payload.data(), payload.size());
        readPayload(reader, nodeCount);
    } catch (...) {
        m_nodes.clear();
        m_words.clear();
        throw;
    }
}

void Vocabulary::readPayload(ByteReader& in, uint32_t nodeCount) {
    take(in, m_k);
    take(in, m_L);
    take(in, m_scoring);
    take(in, m_weighting);
    createScoringObject();

    // Counts are checked against the bytes left before any list is sized.
    if (!in.fits(uint64_t(nodeCount) - 1, kMinNodeRecord)) refuse();
    m_nodes.resize(nodeCount);
    std::vector<bool> seen(nodeCount, false);
    int descriptorType = -1;
    int descriptorCols = -1;
    for (uint32_t i = 1; i < nodeCount; ++i) {
        uint32_t id = 0, parent = 0;
        double weight = 0;
        take(in, id);
        take(in, parent);
        take(in, weight);
        // The root is no one's child, and no node is its own parent or listed
        // twice: descent from the root then always reaches a leaf.
        if (id == 0 || id >= nodeCount || parent >= nodeCount || parent == id || seen[id]) refuse();
        seen[id] = true;
        Node& node = m_nodes[id];
        if (!DescManip::fromStream(node.descriptor, in)) refuse();
        // Every centre is compared with the same descriptors, so all share
        // one type and length (binary ones whole 64-bit words).
        if (descriptorType < 0) {
            descriptorType = node.descriptor.type();
            descriptorCols = node.descriptor.cols;
            if (descriptorType == CV_8UC1 && descriptorCols % 8 != 0) refuse();
        } else if (node.descriptor.type() != descriptorType || node.descriptor.cols != descriptorCols) {
            refuse();
        }
        node.id = id;
        node.parent = parent;
        node.weight = weight;
        m_nodes[parent].children.push_back(id);
    }
    m_nodes[0].id = 0;

    uint32_t wordCount = 0;
    take(in, wordCount);
    if (!in.fits(wordCount, kWordRecord)) refuse();
    m_words.assign(wordCount, kNoNode);
    for (uint32_t i = 0; i < wordCount; ++i) {
        uint32_t wid = 0, nid = 0;
        take(in, wid);
        take(in, nid);
        if (wid >= wordCount || nid >= nodeCount) refuse();
        m_nodes[nid].word_id = wid;
        m_words[wid] = nid;
    }
    // A word slot no record filled would name no node.
    for (uint32_t node : m_words)
        if (node == kNoNode) refuse();
}

void Vocabulary::toStream(std::ostream& out, bool compressed) const {
    put(out, kMagic);
    put(out, uint8_t(compressed ? 1 : 0));
    put(out, static_cast<uint32_t>(m_nodes.size()));
    if (m_nodes.empty()) return;
    if (!compressed) {
        writePayload(out);
        return;
    }
    std::ostringstream payload;
    writePayload(payload);
    const std::string bytes = payload.str();
    CompressedContainer::write(out, bytes.data(), bytes.size());
}

void Vocabulary::writePayload(std::ostream& out) const {
    put(out, int32_t(m_k));
    put(out, int32_t(m_L));
    put(out, int32_t(m_scoring));
    put(out, int32_t(m_weighting));
    // Parent by parent: each parent's children in order, then the last
    // parent put aside is opened next.
    std::vector<uint32_t> parents{0};
    while (!parents.empty()) {
        const uint32_t p = parents.back();
        parents.pop_back();
        for (uint32_t child : m_nodes[p].children) {
            const Node& node = m_nodes[child];
            put(out, node.id);
            put(out, node.parent);
            put(out, node.weight);
            DescManip::toStream(node.descriptor, out);
            if (!node.isLeaf()) parents.push_back(child);
        }
    }
    put(out, static_cast<uint32_t>(m_words.size()));
    for (uint32_t i = 0; i < m_words.size(); ++i) {
        put(out, i);
        put(out, m_words[i]);
    }
}

}  // namespace DBoW3
}  // namespace vorpa
