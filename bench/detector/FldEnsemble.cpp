#include "bench/detector/FldEnsemble.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace quillmere::detector {
namespace {

// Solves a x = b for a symmetric positive definite a (n x n, row-major) in
// place by Cholesky's method; false when a is not positive definite.
bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k) {
            d -= a[j * n + k] * a[j * n + k];
        }
        if (!(d > 0)) {
            return false;
        }
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (std::size_t i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k) {
                s -= a[i * n + k] * a[j * n + k];
            }
            a[i * n + j] = s / d;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        double s = b[i];
        for (std::size_t k = 0; k < i; ++k) {
            s -= a[i * n + k] * b[k];
        }
        b[i] = s / a[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            s -= a[k * n + i] * b[k];
        }
        b[i] = s / a[i * n + i];
    }
    return true;
}

} // namespace

double CFldEnsemble::Project(const Learner& learner, const double* row) const
{
    double sum = 0;
    for (std::size_t k = 0; k < learner.features.size(); ++k) {
        const std::size_t f = learner.features[k];
        sum += learner.weights[k] * (row[f] - m_mean[f]) * m_scale[f];
    }
    return sum;
}

void CFldEnsemble::Train(const FeatureMatrix& features, const std::vector<std::size_t>& rows,
                         const std::vector<int>& labels, const EnsembleOptions& options)
{
    const std::size_t cols = features.cols;
    const std::size_t n = rows.size();
    m_mean.assign(cols, 0.0);
    m_scale.assign(cols, 0.0);
    for (const std::size_t r : rows) {
        const double* row = features.Row(r);
        for (std::size_t f = 0; f < cols; ++f) {
            m_mean[f] += row[f];
        }
    }
    for (double& m : m_mean) {
        m /= static_cast<double>(n);
    }
    for (const std::size_t r : rows) {
        const double* row = features.Row(r);
        for (std::size_t f = 0; f < cols; ++f) {
            const double d = row[f] - m_mean[f];
            m_scale[f] += d * d;
        }
    }
    for (double& s : m_scale) {
        const double sd = std::sqrt(s / static_cast<double>(n));
        s = sd > 1e-12 ? 1 / sd : 0.0;
    }
    std::vector<std::size_t> byClass[2];
    for (std::size_t i = 0; i < n; ++i) {
        byClass[labels[i] == 1 ? 1 : 0].push_back(i);
    }

    std::vector<std::size_t> sizes;
    for (const std::size_t d : options.subspaces) {
        const std::size_t capped = std::min({d, cols, std::max<std::size_t>(1, n / 2)});
        if (std::find(sizes.begin(), sizes.end(), capped) == sizes.end()) {
            sizes.push_back(capped);
        }
    }
    m_learners.clear();
    m_outOfBagError = 1;
    for (const std::size_t d : sizes) {
        std::mt19937_64 rng(options.seed * 1000003u + d);
        std::vector<std::size_t> order(cols);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::vector<int> votes(n, 0);
        std::vector<char> seen(n, 0);
        std::vector<Learner> learners;
        std::vector<double> errors;
        std::vector<double> z;
        std::vector<std::size_t> drawn;
        std::vector<char> inBag(n);
        while (learners.size() < options.maxLearners) {
            Learner learner;
            // The first d of a partial shuffle: a random subspace.
            for (std::size_t k = 0; k < d; ++k) {
                std::uniform_int_distribution<std::size_t> pick(k, cols - 1);
                std::swap(order[k], order[pick(rng)]);
            }
            learner.features.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(d));
            // A bootstrap sample of each class.
            drawn.clear();
            std::fill(inBag.begin(), inBag.end(), 0);
            for (const auto& members : byClass) {
                std::uniform_int_distribution<std::size_t> pick(0, members.size() - 1);
                for (std::size_t k = 0; k < members.size(); ++k) {
                    const std::size_t i = members[pick(rng)];
                    drawn.push_back(i);
                    inBag[i] = 1;
                }
            }
            const std::size_t m = drawn.size();
            z.resize(m * d);
            std::vector<double> mean[2] = {std::vector<double>(d, 0.0), std::vector<double>(d, 0.0)};
            double count[2] = {0, 0};
            for (std::size_t s = 0; s < m; ++s) {
                const double* row = features.Row(rows[drawn[s]]);
                const int c = labels[drawn[s]] == 1 ? 1 : 0;
                count[c] += 1;
                for (std::size_t k = 0; k < d; ++k) {
                    const std::size_t f = learner.features[k];
                    const double v = (row[f] - m_mean[f]) * m_scale[f];
                    z[s * d + k] = v;
                    mean[c][k] += v;
                }
            }
            for (int c = 0; c < 2; ++c) {
                for (double& v : mean[c]) {
                    v /= count[c];
                }
            }
            for (std::size_t s = 0; s < m; ++s) {
                const int c = labels[drawn[s]] == 1 ? 1 : 0;
                for (std::size_t k = 0; k < d; ++k) {
                    z[s * d + k] -= mean[c][k];
                }
            }
            // Within-class scatter, with a small ridge so a subspace with
            // constant or collinear features still has a solution.
            std::vector<double> scatter(d * d, 0.0);
            for (std::size_t s = 0; s < m; ++s) {
                const double* v = z.data() + s * d;
                for (std::size_t i = 0; i < d; ++i) {
                    const double vi = v[i];
                    double* out = scatter.data() + i * d;
                    for (std::size_t j = 0; j <= i; ++j) {
                        out[j] += vi * v[j];
                    }
                }
            }
            double trace = 0;
            for (std::size_t i = 0; i < d; ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    scatter[j * d + i] = scatter[i * d + j];
                }
                trace += scatter[i * d + i];
            }
            const double ridge = 1e-3 * std::max(trace / static_cast<double>(d), 1e-12);
            for (std::size_t i = 0; i < d; ++i) {
                scatter[i * d + i] += ridge;
            }
            const std::vector<double> withinScatter = scatter;
            learner.weights.resize(d);
            for (std::size_t k = 0; k < d; ++k) {
                learner.weights[k] = mean[1][k] - mean[0][k];
            }
            if (!SolveCholesky(scatter, learner.weights, d)) {
                std::fill(learner.weights.begin(), learner.weights.end(), 0.0);
            }
            double p0 = 0;
            double p1 = 0;
            double spread = 0;
            for (std::size_t i = 0; i < d; ++i) {
                p0 += learner.weights[i] * mean[0][i];
                p1 += learner.weights[i] * mean[1][i];
                double row = 0;
                for (std::size_t j = 0; j < d; ++j) {
                    row += withinScatter[i * d + j] * learner.weights[j];
                }
                spread += learner.weights[i] * row;
            }
            // The means were of standardised features, so projecting a raw row
            // (which Project standardises) needs no further offset.
            learner.threshold = (p0 + p1) / 2;
            learner.spread = spread > 0 ? std::sqrt(spread / static_cast<double>(m)) : 1.0;
            for (std::size_t i = 0; i < n; ++i) {
                if (inBag[i] == 0) {
                    seen[i] = 1;
                    votes[i] += Project(learner, features.Row(rows[i])) > learner.threshold ? 1 : -1;
                }
            }
            learners.push_back(std::move(learner));
            // Out-of-bag error as P_E: the mean of the two classes' error rates.
            double wrong[2] = {0, 0};
            double total[2] = {0, 0};
            for (std::size_t i = 0; i < n; ++i) {
                if (seen[i] != 0) {
                    const int c = labels[i] == 1 ? 1 : 0;
                    total[c] += 1;
                    wrong[c] += (votes[i] > 0 ? 1 : 0) != c ? 1 : 0;
                }
            }
            const double error = total[0] > 0 && total[1] > 0 ? (wrong[0] / total[0] + wrong[1] / total[1]) / 2 : 0.5;
            errors.push_back(error);
            const std::size_t l = errors.size();
            if (l >= options.minLearners && l > options.settleWindow &&
                std::fabs(errors[l - 1] - errors[l - 1 - options.settleWindow]) < options.settleTolerance) {
                break;
            }
        }
        if (errors.back() < m_outOfBagError) {
            m_outOfBagError = errors.back();
            m_learners = std::move(learners);
            m_subspace = d;
        }
    }
}

double CFldEnsemble::Score(const double* row) const
{
    double sum = 0;
    for (const Learner& learner : m_learners) {
        sum += (Project(learner, row) - learner.threshold) / learner.spread;
    }
    return sum;
}

int CFldEnsemble::Vote(const double* row) const
{
    int votes = 0;
    for (const Learner& learner : m_learners) {
        votes += Project(learner, row) > learner.threshold ? 1 : -1;
    }
    return votes > 0 ? 1 : 0;
}

} // namespace quillmere::detector
