#pragma once

// A console reporter that ends with one line per ratio between benchmarks of
// the same run, each side a sum of benchmark times in milliseconds (with
// --benchmark_repetitions, of the medians).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::bench {

struct Ratio
{
    std::string what;
    std::vector<std::string> measured; // benchmark names with their arguments, e.g. "BM_ReadPng/0"
    std::vector<std::string> baseline;
};

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    enum class Clock
    {
        Real,
        Cpu, // on a shared machine wall-clock time mostly measures the neighbours
    };

    CRatioReporter(Clock clock, std::vector<Ratio> ratios)
        : ConsoleReporter(OO_None), m_clock(clock), m_ratios(std::move(ratios))
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) {
                name += "/" + run.run_name.args;
            }
            const double ms = m_clock == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_ms[name] = ms;
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_ms[name] = ms;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : m_ratios) {
            const double measured = Sum(ratio.measured);
            const double baseline = Sum(ratio.baseline);
            if (measured < 0 || baseline <= 0) {
                std::printf("%-52s  (not measured)\n", ratio.what.c_str());
            } else {
                std::printf("%-52s  %8.2f ms / %8.2f ms = %.3f\n", ratio.what.c_str(), measured, baseline,
                            measured / baseline);
            }
        }
    }

private:
    // -1 if any of them did not run.
    double Sum(const std::vector<std::string>& names) const
    {
        double total = 0;
        for (const std::string& name : names) {
            const auto found = m_ms.find(name);
            if (found == m_ms.end()) {
                return -1;
            }
            total += found->second;
        }
        return total;
    }

    Clock m_clock;
    std::vector<Ratio> m_ratios;
    std::map<std::string, bool> m_fromMedian;
    std::map<std::string, double> m_ms;
};

} // namespace quillmere::bench
