#include "vision/modules/ar_scan/src/DBoW3/Database.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/ByteReader.h"
#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"
#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"

namespace vorpa {
namespace DBoW3 {

namespace {

constexpr uint64_t kDatabaseMagic = 0x31304244564C4143ULL;  // "CALVDB01"
const char* const kNotADatabase = "Database::load_compressed: not a database stream";

template <class T>
void put(std::ostream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

template <class T>
void take(ByteReader& in, T& value) {
    if (!in.read(value)) throw std::runtime_error(kNotADatabase);
}

void check(bool ok) {
    if (!ok) throw std::runtime_error(kNotADatabase);
}

std::vector<cv::Mat> rowsOf(const cv::Mat& features) {
    std::vector<cv::Mat> rows;
    rows.reserve(size_t(std::max(features.rows, 0)));
    for (int r = 0; r < features.rows; ++r) rows.push_back(features.row(r));
    return rows;
}

}  // namespace

Database::Database(const Vocabulary& voc, bool use_di, int di_levels) : m_use_di(use_di), m_dilevels(di_levels) {
    setVocabulary(voc);
}

Database::~Database() = default;

void Database::setVocabulary(const Vocabulary& voc) {
    m_voc = std::make_unique<Vocabulary>(voc);
    clear();
}

void Database::clear() {
    m_ifile.assign(m_voc ? m_voc->size() : 0, IFRow());
    m_descriptors.clear();
    m_nEntries = 0;
    m_nDescriptors = 0;
}

uint32_t Database::add(const cv::Mat& features, BowVector* bowvec, FeatureVector* fvec) {
    const std::vector<cv::Mat> rows = rowsOf(features);
    std::vector<std::pair<int, double>> words;
    m_voc->transform_to_word_id(rows, words);
    if (bowvec) {
        FeatureVector unused;
        m_voc->transform(rows, *bowvec, fvec ? *fvec : unused, m_dilevels);
    }
    m_descriptors.insert(m_descriptors.end(), rows.begin(), rows.end());
    return add_distence(words);
}

uint32_t Database::add_distence(const std::vector<std::pair<int, double>>& words) {
    const uint32_t entry = m_nEntries++;
    if (m_use_di) throw std::runtime_error("not implement");
    for (const auto& [word, distance] : words) {
        // Word ids come from this database's own vocabulary copy; one from
        // elsewhere that names no word is counted but not indexed.
        if (word >= 0 && size_t(word) < m_ifile.size())
            m_ifile[size_t(word)].push_back(IFPair{entry, distance, static_cast<int32_t>(m_nDescriptors)});
        ++m_nDescriptors;
    }
    return entry;
}

void Database::addKeypoints(const std::vector<cv::KeyPoint>& keypoints) {
    for (const cv::KeyPoint& k : keypoints) m_keypoints.push_back(k.pt);
}

void Database::addSizes(const cv::Size& size) { m_sizes.push_back(size); }

void Database::query_match(const cv::Mat& features, std::vector<std::vector<query_result_instance>>& results) const {
    const std::vector<cv::Mat> rows = rowsOf(features);
    std::vector<std::pair<int, double>> words;
    m_voc->transform_to_word_id(rows, words);
    for (size_t q = 0; q < rows.size(); ++q) {
        std::vector<query_result_instance> hits;
        // Without words (an empty vocabulary) every row finds nothing.
        if (q < words.size() && words[q].first >= 0 && size_t(words[q].first) < m_ifile.size()) {
            for (const IFPair& pair : m_ifile[size_t(words[q].first)]) {
                const auto index = size_t(pair.descriptor_index);
                // A caller that stored fewer descriptors or keypoints than it
                // indexed gets no hit, or no position, for the missing ones.
                if (index >= m_descriptors.size()) continue;
                query_result_instance hit;
                hit.entry_id = pair.entry_id;
                hit.distance = static_cast<float>(DescManip::distance(m_descriptors[index], rows[q]));
                hit.descriptor_index = pair.descriptor_index;
                if (index < m_keypoints.size()) {
                    hit.x = m_keypoints[index].x;
                    hit.y = m_keypoints[index].y;
                }
                hits.push_back(hit);
            }
            std::stable_sort(hits.begin(), hits.end(),
                             [](const query_result_instance& a, const query_result_instance& b) {
                                 return a.distance < b.distance;
                             });
        }
        results.push_back(std::move(hits));
    }
}

void Database::save_compressed(std::ostream& out) const {
    put(out, kDatabaseMagic);
    m_voc->toStream(out, true);
    std::ostringstream payload;
    put(payload, uint8_t(m_use_di ? 1 : 0));
    put(payload, int32_t(m_dilevels));
    put(payload, m_nEntries);
    put(payload, m_nDescriptors);
    put(payload, static_cast<uint32_t>(m_ifile.size()));
    for (const IFRow& row : m_ifile) {
        put(payload, static_cast<uint32_t>(row.size()));
        for (const IFPair& pair : row) {
            put(payload, pair.entry_id);
            put(payload, pair.word_weight);
            put(payload, pair.descriptor_index);
        }
    }
    put(payload, static_cast<uint32_t>(m_descriptors.size()));
    for (const cv::Mat& d : m_descriptors) DescManip::toStream(d, payload);
    put(payload, static_cast<uint32_t>(m_keypoints.size()));
    for (const cv::Point2f& p : m_keypoints) {
        put(payload, p.x);
        put(payload, p.y);
    }
    put(payload, static_cast<uint32_t>(m_sizes.size()));
    for (const cv::Size& s : m_sizes) {
        put(payload, int32_t(s.width));
        put(payload, int32_t(s.height));
    }
    const std::string bytes = payload.str();
    CompressedContainer::write(out, bytes.data(), bytes.size());
}

void Database::load_compressed(std::istream& in) {
    uint64_t magic = 0;
    in.read(reinterpret_cast<char*>(&magic), sizeof(magic));
    check(size_t(in.gcount()) == sizeof(magic) && magic == kDatabaseMagic);
    auto voc = std::make_unique<Vocabulary>();
    voc->fromStream(in);
    const std::string bytes = CompressedContainer::read(in, kNotADatabase);
    ByteReader reader(bytes.data(), bytes.size());

    uint8_t useDi = 0;
    int32_t diLevels = 0;
    uint32_t entries = 0, descriptorCount = 0, rows = 0;
    take(reader, useDi);
    take(reader, diLevels);
    take(reader, entries);
    take(reader, descriptorCount);
    take(reader, rows);
    check(rows == voc->size());
    constexpr uint64_t kPairBytes = 4 + 8 + 4;
    std::vector<IFRow> ifile(rows);
    for (IFRow& row : ifile) {
        uint32_t count = 0;
        take(reader, count);
        check(reader.fits(count, kPairBytes));
        row.resize(count);
        for (IFPair& pair : row) {
            take(reader, pair.entry_id);
            take(reader, pair.word_weight);
            take(reader, pair.descriptor_index);
            check(pair.entry_id < entries && pair.descriptor_index >= 0 &&
                  uint32_t(pair.descriptor_index) < descriptorCount);
        }
    }
    uint32_t stored = 0;
    take(reader, stored);
    check(reader.fits(stored, 13));
    std::vector<cv::Mat> descriptors(stored);
    for (cv::Mat& d : descriptors) check(DescManip::fromStream(d, reader));
    uint32_t keypointCount = 0;
    take(reader, keypointCount);
    check(reader.fits(keypointCount, 8));
    std::vector<cv::Point2f> keypoints(keypointCount);
    for (cv::Point2f& p : keypoints) {
        take(reader, p.x);
        take(reader, p.y);
    }
    uint32_t sizeCount = 0;
    take(reader, sizeCount);
    check(reader.fits(sizeCount, 8));
    std::vector<cv::Size> sizes(sizeCount);
    for (cv::Size& s : sizes) {
        int32_t w = 0, h = 0;
        take(reader, w);
        take(reader, h);
        s = cv::Size(w, h);
    }

    m_voc = std::move(voc);
    m_use_di = useDi != 0;
    m_dilevels = diLevels;
    m_nEntries = entries;
    m_nDescriptors = descriptorCount;
    m_ifile = std::move(ifile);
    m_descriptors = std::move(descriptors);
    m_keypoints = std::move(keypoints);
    m_sizes = std::move(sizes);
}

}  // namespace DBoW3
}  // namespace vorpa
