// Deriving many sealed-item keys at once: the same keys as one by one, on any
// number of threads and under any memory budget, progress from the calling
// thread, and a cancel that keeps nothing.

#include "crypto/SealKeyBatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace quillmere {
namespace {

constexpr SealCosts kCheap{1, 8};
constexpr SealCosts kLarger{2, 64};

std::vector<SealKeyJob> Jobs(std::size_t count)
{
    std::vector<SealKeyJob> jobs(count);
    for (std::size_t i = 0; i < count; ++i) {
        jobs[i].m_salt.fill(static_cast<std::uint8_t>(i));
        jobs[i].m_costs = i % 3 == 0 ? kLarger : kCheap;
    }
    return jobs;
}

TEST(SealKeyBatchTest, SameKeysAsOneByOneWhateverThreadsAndMemory)
{
    const std::vector<SealKeyJob> jobs = Jobs(9);
    std::vector<std::array<std::uint8_t, SEAL_KEY_BYTES>> expected(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        CSealKey key;
        ASSERT_EQ(DeriveSealKey("batch", jobs[i].m_salt, jobs[i].m_costs, SEAL_COST_CEILING, key), SealStatus::Ok);
        std::memcpy(expected[i].data(), key.Data(), SEAL_KEY_BYTES);
    }
    struct Setting
    {
        unsigned threads;
        std::uint64_t memoryKiB; // below one job's memory: every job runs alone, none waits forever
    };
    for (const Setting setting : {Setting{1, SEAL_BATCH_MEMORY_KIB}, Setting{2, SEAL_BATCH_MEMORY_KIB}, Setting{4, 1},
                                  Setting{16, 72}, Setting{0, SEAL_BATCH_MEMORY_KIB}}) {
        SealKeyBatchOptions options;
        options.m_nThreads = setting.threads;
        options.m_nMemoryBudgetKiB = setting.memoryKiB;
        std::vector<SealKeyResult> results;
        ASSERT_TRUE(DeriveSealKeys("batch", jobs, options, results));
        ASSERT_EQ(results.size(), jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(results[i].m_status, SealStatus::Ok);
            EXPECT_EQ(std::memcmp(results[i].m_key.Data(), expected[i].data(), SEAL_KEY_BYTES), 0)
                << setting.threads << " threads, job " << i;
        }
    }
}

TEST(SealKeyBatchTest, EachJobReportsItsOwnFailure)
{
    std::vector<SealKeyJob> jobs = Jobs(3);
    jobs[1].m_costs = {1, 4};       // below the algorithm's minimum
    jobs[2].m_costs = {1, 1 << 20}; // over the limit below
    SealKeyBatchOptions options;
    options.m_limit = {1024, 1024};
    std::vector<SealKeyResult> results;
    ASSERT_TRUE(DeriveSealKeys("batch", jobs, options, results));
    EXPECT_EQ(results[0].m_status, SealStatus::Ok);
    EXPECT_EQ(results[1].m_status, SealStatus::Damaged);
    EXPECT_EQ(results[2].m_status, SealStatus::CostTooHigh);
    EXPECT_TRUE(DeriveSealKeys("batch", {}, options, results));
    EXPECT_TRUE(results.empty());
}

TEST(SealKeyBatchTest, ProgressComesFromTheCallerAndCancelKeepsNothing)
{
    const std::vector<SealKeyJob> jobs = Jobs(12);
    const std::thread::id caller = std::this_thread::get_id();
    std::size_t last = 0;
    std::size_t calls = 0;
    SealKeyBatchOptions options;
    options.m_nThreads = 3;
    options.m_progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(total, jobs.size());
        EXPECT_GE(done, last);
        last = done;
        ++calls;
        return true;
    };
    std::vector<SealKeyResult> results;
    ASSERT_TRUE(DeriveSealKeys("batch", jobs, options, results));
    EXPECT_EQ(last, jobs.size());
    EXPECT_GE(calls, 1u);

    // Slower jobs, one at a time (the memory budget admits one): a stop after the first
    // leaves most of them unstarted however late the caller hears of it.
    std::vector<SealKeyJob> slow = jobs;
    for (SealKeyJob& job : slow) {
        job.m_costs = {1, 8 * 1024};
    }
    options.m_nMemoryBudgetKiB = 1;
    const std::uint64_t before = SealKeyDerivationCount();
    options.m_progress = [](std::size_t, std::size_t) { return false; };
    results.resize(1);
    EXPECT_FALSE(DeriveSealKeys("batch", slow, options, results));
    EXPECT_TRUE(results.empty());
    // Whatever had started ends; nothing new starts once the caller said stop.
    EXPECT_LT(SealKeyDerivationCount() - before, slow.size() / 2);

    options.m_progress = [](std::size_t, std::size_t) -> bool { throw std::runtime_error("caller failed"); };
    EXPECT_FALSE(DeriveSealKeys("batch", jobs, options, results));
}

} // namespace
} // namespace quillmere
