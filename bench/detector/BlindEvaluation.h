#pragma once

#include "bench/detector/CropImage.h"
#include "bench/detector/CropSet.h"
#include "bench/detector/EmbeddingCases.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quillmere::detector {

// What a blind examiner reads off one picture with the analysis room's tests,
// each oriented so that higher means "holds hidden data": per test, its
// statistic over the whole picture (RS and sample pairs: the estimated share
// of changed samples; chi-square: the p-value; HCF centre of mass: its
// negative, as it falls with ±1 noise), then over the buffer's first
// 1 % in the classic embedding order (the bottom rows), and last the blind
// estimate of the used share.
[[nodiscard]] std::size_t BlindScoreCount();
[[nodiscard]] std::string BlindScoreTitle(std::size_t score);
// False with `error` set when the tests cannot run or the picture is too small to judge.
[[nodiscard]] bool BlindScores(const CropImage& picture, std::vector<double>& scores, std::string& error);

struct BlindRow
{
    std::string key;    // the case's
    std::string method; // its name
    double payload = 0;
    std::size_t crops = 0;   // those the method did not refuse
    std::vector<double> auc; // ROC AUC of each score, covers against the method's pictures
};

// Scores every crop as a cover and as each case changes it at each payload
// (the same changes as the detector makes with this seed), and gives each
// score's ROC AUC. A crop the method refuses leaves that row. Progress lines go to `progress` when not null.
[[nodiscard]] bool RunBlindEvaluation(const std::vector<Crop>& crops, const std::vector<EmbeddingCase>& cases,
                                      const std::vector<double>& payloads, std::uint64_t seed, unsigned threads,
                                      std::vector<BlindRow>& rows, std::string& error, std::FILE* progress);

// One Markdown table per method: a line per score, a column per payload.
[[nodiscard]] std::string FormatBlindResults(const std::vector<BlindRow>& rows);

} // namespace quillmere::detector
