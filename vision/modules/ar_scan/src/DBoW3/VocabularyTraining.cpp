// Training of the vocabulary: hierarchical k-means with k-means++ seeding,
// the leaves as words and their weights.
#include <cstdlib>
#include <limits>
#include <set>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"

namespace vorpa {
namespace DBoW3 {

namespace {

// k-means stops when no descriptor changes its centre.  Ties between equally
// near centres can make two assignments alternate for ever; past this many
// rounds the last one stands.
constexpr int kMaxKmeansRounds = 500;

// Nodes of a full tree of k branches and L levels, or `cap` when fewer.
size_t fullTreeNodes(int k, int L, size_t cap) {
    size_t total = 1;
    size_t level = 1;
    for (int i = 0; i < L && total < cap; ++i) {
        level = level > cap / size_t(k) ? cap : level * size_t(k);
        total += level;
    }
    return std::min(total, cap);
}

// k to the power L, or `cap` when that is smaller.
size_t cappedPower(int k, int L, size_t cap) {
    size_t value = 1;
    for (int i = 0; i < L && value < cap; ++i) value = value > cap / size_t(k) ? cap : value * size_t(k);
    return std::min(value, cap);
}

}  // namespace

void Vocabulary::create(const std::vector<cv::Mat>& training_features) {
    std::vector<std::vector<cv::Mat>> perImage(training_features.size());
    for (size_t i = 0; i < training_features.size(); ++i) {
        const cv::Mat& m = training_features[i];
        perImage[i].reserve(size_t(m.rows));
        for (int r = 0; r < m.rows; ++r) perImage[i].push_back(m.row(r));
    }
    create(perImage);
}

void Vocabulary::create(const std::vector<std::vector<cv::Mat>>& training_features, int k, int L) {
    m_k = k;
    m_L = L;
    create(training_features);
}

void Vocabulary::create(const std::vector<std::vector<cv::Mat>>& training_features, int k, int L, int weighting,
                        int scoring) {
    m_k = k;
    m_L = L;
    m_weighting = weighting;
    m_scoring = scoring;
    createScoringObject();
    create(training_features);
}

void Vocabulary::create(const std::vector<std::vector<cv::Mat>>& training_features) {
    if (m_k < 1 || m_L < 1) throw std::runtime_error("Vocabulary::create: k and L must be at least 1");
    m_nodes.clear();
    m_words.clear();

    std::vector<cv::Mat> all;
    for (const auto& image : training_features) all.insert(all.end(), image.begin(), image.end());
    // No tree has more nodes than the root plus one per descriptor and level.
    const size_t bound = 1 + all.size() * size_t(m_L);
    m_nodes.reserve(fullTreeNodes(m_k, m_L, bound));

    m_nodes.emplace_back();
    m_nodes.back().id = 0;
    HKmeansStep(0, all, 1);
    createWords();
    setNodeWeights(training_features);
}

void Vocabulary::HKmeansStep(uint32_t parent_id, const std::vector<cv::Mat>& descriptors, int current_level) {
    if (descriptors.empty()) return;

    std::vector<cv::Mat> clusters;
    std::vector<std::vector<uint32_t>> groups;
    if (descriptors.size() <= size_t(m_k)) {
        for (uint32_t i = 0; i < descriptors.size(); ++i) {
            clusters.push_back(descriptors[i]);
            groups.push_back({i});
        }
    } else {
        std::vector<int> current(descriptors.size(), -1);
        std::vector<int> previous;
        bool first = true;
        for (int round = 0; round < kMaxKmeansRounds; ++round) {
            if (first) {
                initiateClusters(descriptors, clusters);
            } else {
                for (size_t c = 0; c < clusters.size(); ++c) {
                    if (groups[c].empty()) continue;
                    std::vector<cv::Mat> members;
                    members.reserve(groups[c].size());
                    for (uint32_t i : groups[c]) members.push_back(descriptors[i]);
                    DescManip::meanValue(members, clusters[c]);
                }
            }
            groups.assign(clusters.size(), {});
            for (uint32_t i = 0; i < descriptors.size(); ++i) {
                int best = 0;
                double bestDistance = DescManip::distance(descriptors[i], clusters[0]);
                for (size_t c = 1; c < clusters.size(); ++c) {
                    const double d = DescManip::distance(descriptors[i], clusters[c]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = int(c);
                    }
                }
                groups[size_t(best)].push_back(i);
                current[i] = best;
            }
            if (!first && current == previous) break;
            first = false;
            previous = current;
        }
    }

    std::vector<uint32_t> made;
    made.reserve(clusters.size());
    for (const cv::Mat& centre : clusters) {
        const auto id = static_cast<uint32_t>(m_nodes.size());
        Node node;
        node.id = id;
        node.parent = parent_id;
        node.descriptor = centre;
        m_nodes.push_back(std::move(node));
        m_nodes[parent_id].children.push_back(id);
        made.push_back(id);
    }

    if (current_level < m_L) {
        for (size_t c = 0; c < clusters.size(); ++c) {
            if (groups[c].size() <= 1) continue;
            std::vector<cv::Mat> members;
            members.reserve(groups[c].size());
            for (uint32_t i : groups[c]) members.push_back(descriptors[i]);
            HKmeansStep(made[c], members, current_level + 1);
        }
    }
}

void Vocabulary::initiateClusters(const std::vector<cv::Mat>& descriptors, std::vector<cv::Mat>& clusters) const {
    initiateClustersKMpp(descriptors, clusters);
}

void Vocabulary::initiateClustersKMpp(const std::vector<cv::Mat>& descriptors, std::vector<cv::Mat>& clusters) const {
    clusters.clear();
    if (descriptors.empty()) return;
    std::vector<double> minDistances(descriptors.size(), std::numeric_limits<double>::max());

    const size_t firstIndex = size_t(std::rand()) % descriptors.size();
    clusters.push_back(descriptors[firstIndex]);
    for (size_t i = 0; i < descriptors.size(); ++i) minDistances[i] = DescManip::distance(descriptors[i], clusters[0]);

    while (clusters.size() < size_t(m_k)) {
        const cv::Mat& newest = clusters.back();
        double sum = 0;
        for (size_t i = 0; i < descriptors.size(); ++i) {
            if (minDistances[i] > 0) {
                const double d = DescManip::distance(descriptors[i], newest);
                if (d < minDistances[i]) minDistances[i] = d;
            }
            sum += minDistances[i];
        }
        if (!(sum > 0)) break;

        double cut = 0;
        do {
            cut = sum * double(std::rand()) / 2147483647.0;
        } while (cut == 0);

        size_t chosen = descriptors.size() - 1;
        double running = 0;
        for (size_t i = 0; i < descriptors.size(); ++i) {
            running += minDistances[i];
            if (running >= cut) {
                chosen = i;
                break;
            }
        }
        clusters.push_back(descriptors[chosen]);
    }
}

void Vocabulary::createWords() {
    m_words.clear();
    if (m_k >= 1 && m_L >= 1) m_words.reserve(cappedPower(m_k, m_L, m_nodes.size()));
    for (size_t id = 1; id < m_nodes.size(); ++id) {
        Node& node = m_nodes[id];
        if (!node.isLeaf()) continue;
        node.word_id = static_cast<uint32_t>(m_words.size());
        m_words.push_back(static_cast<uint32_t>(id));
    }
}

void Vocabulary::setNodeWeights(const std::vector<std::vector<cv::Mat>>& training_features) {
    if (m_weighting == TF || m_weighting == BINARY) {
        for (uint32_t node : m_words) m_nodes[node].weight = 1;
        return;
    }
    if (m_weighting != TF_IDF && m_weighting != IDF) return;
    const double images = double(training_features.size());
    std::vector<uint32_t> imagesWithWord(m_words.size(), 0);
    for (const auto& image : training_features) {
        std::set<uint32_t> found;
        for (const cv::Mat& d : image) {
            uint32_t word = 0;
            double value = 0;
            if (transform(d, word, value)) found.insert(word);
        }
        for (uint32_t w : found) ++imagesWithWord[w];
    }
    for (size_t w = 0; w < m_words.size(); ++w)
        if (imagesWithWord[w] > 0) m_nodes[m_words[w]].weight = images / double(imagesWithWord[w]);
}

}  // namespace DBoW3
}  // namespace vorpa
