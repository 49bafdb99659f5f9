#pragma once

#include "bench/detector/FeatureMatrix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere::detector {

struct EnsembleOptions
{
    // Subspace sizes tried; each is capped at half the training rows (a
    // Fisher discriminant needs more samples than dimensions) and at the
    // feature count. The one with the least out-of-bag error is kept.
    std::vector<std::size_t> subspaces = {16, 32, 64, 128, 256, 512};
    std::size_t minLearners = 30;
    std::size_t maxLearners = 200;
    // Learners are added until the out-of-bag error moved less than
    // `settleTolerance` over the last `settleWindow` of them.
    std::size_t settleWindow = 20;
    double settleTolerance = 0.005;
    std::uint64_t seed = 7;
};

// An ensemble of Fisher linear discriminants, each on a random subspace of
// the (standardised) features and trained on a bootstrap sample of the
// training rows. The rows a learner did not draw vote on as out-of-bag
// samples; their error chooses the subspace size and when to stop adding
// learners, without touching any data outside the training rows.
class CFldEnsemble
{
public:
    // `labels` are 0 (cover) or 1 (stego), one per row of `rows`; both occur.
    void Train(const FeatureMatrix& features, const std::vector<std::size_t>& rows, const std::vector<int>& labels,
               const EnsembleOptions& options);
    // The sum of the learners' projections, each less its threshold and
    // divided by its spread: > 0 leans to stego. Ranks finer than the vote.
    [[nodiscard]] double Score(const double* row) const;
    // The learners' majority: 1 stego, 0 cover (ties: cover).
    [[nodiscard]] int Vote(const double* row) const;

    [[nodiscard]] double OutOfBagError() const { return m_outOfBagError; }
    [[nodiscard]] std::size_t Subspace() const { return m_subspace; }
    [[nodiscard]] std::size_t Learners() const { return m_learners.size(); }

private:
    struct Learner
    {
        std::vector<std::size_t> features;
        std::vector<double> weights; // on standardised features
        double threshold = 0;
        double spread = 1;
    };

    [[nodiscard]] double Project(const Learner& learner, const double* row) const;

    std::vector<double> m_mean;
    std::vector<double> m_scale;
    std::vector<Learner> m_learners;
    double m_outOfBagError = 0.5;
    std::size_t m_subspace = 0;
};

} // namespace quillmere::detector
