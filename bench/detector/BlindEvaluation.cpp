#include "bench/detector/BlindEvaluation.h"

#include "analysis/BlindTests.h"
#include "bench/detector/Metrics.h"
#include "bench/detector/ParallelFor.h"

#include <algorithm>

namespace quillmere::detector {

std::size_t BlindScoreCount()
{
    return 2 * BLIND_TEST_COUNT + 1;
}

std::string BlindScoreTitle(std::size_t score)
{
    if (score >= 2 * BLIND_TEST_COUNT) {
        return "estimated used share";
    }
    const std::string title = BlindTestTitle(static_cast<BlindTest>(score / 2));
    return score % 2 == 0 ? title + ", whole picture" : title + ", first 1 % in embedding order";
}

bool BlindScores(const CropImage& picture, std::vector<double>& scores, std::string& error)
{
    PixelBuffer pixels;
    pixels.data = picture.buffer.data();
    pixels.width = static_cast<std::uint32_t>(picture.width);
    pixels.height = static_cast<std::uint32_t>(picture.height);
    BlindAnalysis analysis;
    if (!RunBlindTests(pixels, analysis)) {
        error = "the blind tests cannot run";
        return false;
    }
    if (!analysis.judged || analysis.tests.size() != static_cast<std::size_t>(BLIND_TEST_COUNT)) {
        error = "too small for the blind tests";
        return false;
    }
    scores.clear();
    for (const BlindTestResult& result : analysis.tests) {
        if (result.prefixes.empty()) {
            error = "the blind tests give no prefixes";
            return false;
        }
        // Every score rises with hidden data, so that an AUC above 0.5 means "found".
        const double sign = FallsWhenWritten(result.test) ? -1.0 : 1.0;
        scores.push_back(sign * result.picture);
        scores.push_back(sign * result.prefixes.front());
    }
    scores.push_back(analysis.estimatedUsedFraction);
    return true;
}

bool RunBlindEvaluation(const std::vector<Crop>& crops, const std::vector<EmbeddingCase>& cases,
                        const std::vector<double>& payloads, std::uint64_t seed, unsigned threads,
                        std::vector<BlindRow>& rows, std::string& error, std::FILE* progress)
{
    const std::size_t n = crops.size();
    std::vector<std::vector<double>> scores(2 * n);
    if (!ParallelFor(n, threads, error, [&](std::size_t i, std::string& message) {
            if (!BlindScores(crops[i].image, scores[i], message)) {
                message = crops[i].name + ": " + message;
                return false;
            }
            return true;
        })) {
        return false;
    }
    for (const EmbeddingCase& method : cases) {
        for (const double payload : payloads) {
            std::vector<char> refused(n, 0);
            if (!ParallelFor(n, threads, error, [&](std::size_t i, std::string& message) {
                    CropImage stego;
                    const EmbedOutcome outcome = EmbedSample(method, crops[i], payload, seed, stego, message);
                    if (outcome == EmbedOutcome::Refused) {
                        refused[i] = 1;
                        return true;
                    }
                    if (outcome != EmbedOutcome::Embedded) {
                        return false;
                    }
                    if (!BlindScores(stego, scores[n + i], message)) {
                        message = crops[i].name + ": " + message;
                        return false;
                    }
                    return true;
                })) {
                return false;
            }
            BlindRow row;
            row.key = method.key;
            row.method = method.name;
            row.payload = payload;
            // A crop the method refuses leaves the row, cover and all, as in the detector.
            std::vector<int> labels;
            for (int label = 0; label < 2; ++label) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (refused[i] == 0) {
                        labels.push_back(label);
                    }
                }
            }
            row.crops = labels.size() / 2;
            if (row.crops == 0) {
                error = method.name + ": every crop refused";
                return false;
            }
            std::vector<double> column;
            for (std::size_t s = 0; s < BlindScoreCount(); ++s) {
                column.clear();
                for (std::size_t i = 0; i < 2 * n; ++i) {
                    if (refused[i % n] == 0) {
                        column.push_back(scores[i][s]);
                    }
                }
                row.auc.push_back(RocAuc(column, labels));
            }
            if (progress != nullptr) {
                std::fprintf(progress, "%s at %.2f (%zu crops): blind AUC from %.3f to %.3f\n", row.method.c_str(),
                             payload, row.crops, *std::min_element(row.auc.begin(), row.auc.end()),
                             *std::max_element(row.auc.begin(), row.auc.end()));
                std::fflush(progress);
            }
            rows.push_back(std::move(row));
        }
    }
    return true;
}

std::string FormatBlindResults(const std::vector<BlindRow>& rows)
{
    std::string out;
    char cell[32];
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last < rows.size() && rows[last].key == rows[first].key) {
            ++last;
        }
        out += (first == 0 ? "" : "\n") + rows[first].method +
               ", ROC AUC of each blind test (cover against it); columns: payload (crops):\n\n";
        out += "| blind test |";
        std::string rule = "|---|";
        for (std::size_t r = first; r < last; ++r) {
            std::snprintf(cell, sizeof cell, " %.2f (%zu) |", rows[r].payload, rows[r].crops);
            out += cell;
            rule += "---|";
        }
        out += "\n" + rule + "\n";
        for (std::size_t s = 0; s < BlindScoreCount(); ++s) {
            out += "| " + BlindScoreTitle(s) + " |";
            for (std::size_t r = first; r < last; ++r) {
                std::snprintf(cell, sizeof cell, " %.3f |", rows[r].auc[s]);
                out += cell;
            }
            out += "\n";
        }
        first = last;
    }
    return out;
}

} // namespace quillmere::detector
