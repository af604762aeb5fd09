#pragma once
// Scoring objects of the vocabulary.  Word assignment and database queries do
// not score; a scoring object only tells which norm a bag-of-words vector
// gets before it is compared.
namespace vorpa {
namespace DBoW3 {

enum LNorm { L1, L2 };

class GeneralScoring {
public:
    virtual ~GeneralScoring() = default;
    // True when vectors must be normalised, with the norm in `norm`.
    virtual bool mustNormalize(LNorm& norm) const = 0;
};

class L1Scoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm& norm) const override { return norm = L1, true; }
};
class L2Scoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm& norm) const override { return norm = L2, true; }
};
class ChiSquareScoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm& norm) const override { return norm = L1, true; }
};
class KLScoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm& norm) const override { return norm = L1, true; }
};
class BhattacharyyaScoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm& norm) const override { return norm = L1, true; }
};
class DotProductScoring : public GeneralScoring {
public:
    bool mustNormalize(LNorm&) const override { return false; }
};

}  // namespace DBoW3
}  // namespace vorpa
