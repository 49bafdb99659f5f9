#include "crypto/SealKeyBatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillmere {

namespace {

// What the workers and the calling thread share, under `mutex`.
struct BatchState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0; // the next job to start
    std::size_t done = 0;
    unsigned running = 0;
    std::uint64_t runningKiB = 0;
    bool cancelled = false;
};

class CBatch
{
public:
    CBatch(std::string_view password, const std::vector<SealKeyJob>& jobs, const SealKeyBatchOptions& options,
           std::vector<SealKeyResult>& results)
        : m_password(password), m_jobs(jobs), m_options(options), m_results(results)
    {}

    // A worker: takes jobs in order while memory allows, until none is left or the batch is cancelled.
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_state.mutex);
        for (;;) {
            m_state.changed.wait(lock, [this] { return m_state.cancelled || m_state.next == m_jobs.size() || Fits(); });
            if (m_state.cancelled || m_state.next == m_jobs.size()) {
                return;
            }
            const std::size_t i = m_state.next++;
            const std::uint64_t memory = m_jobs[i].m_costs.m_nMemoryKiB;
            m_state.runningKiB += memory;
            ++m_state.running;
            lock.unlock();
            CSealKey key;
            const SealStatus status =
                DeriveSealKey(m_password, m_jobs[i].m_salt, m_jobs[i].m_costs, m_options.m_limit, key);
            lock.lock();
            m_results[i].m_status = status;
            m_results[i].m_key = std::move(key);
            m_state.runningKiB -= memory;
            --m_state.running;
            ++m_state.done;
            m_state.changed.notify_all();
        }
    }

    // Runs the jobs on `threads` workers and reports progress from here; false when cancelled.
    bool Run(unsigned threads)
    {
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            try {
                workers.emplace_back(&CBatch::Work, this);
            } catch (const std::system_error&) {
                break; // fewer workers, or none: see below
            }
        }
        if (workers.empty()) {
            return RunHere();
        }
        bool cancelled = false;
        std::size_t reportedAll = 0;
        {
            // After a cancel the caller is still asked while the running derivations end, so
            // that it can keep its window painted; its answers no longer matter.
            std::unique_lock<std::mutex> lock(m_state.mutex);
            std::size_t reported = 0;
            const auto over = [this] {
                return m_state.done == m_jobs.size() || (m_state.cancelled && m_state.running == 0);
            };
            while (!over()) {
                m_state.changed.wait_for(lock, std::chrono::milliseconds(50),
                                         [&] { return m_state.done != reported || over(); });
                reported = m_state.done;
                lock.unlock();
                const bool go = Continue(reported);
                reportedAll = reported;
                lock.lock();
                if (!go && !m_state.cancelled) {
                    m_state.cancelled = cancelled = true;
                    m_state.changed.notify_all();
                }
            }
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        // The workers may end before the caller is first asked, or between its last answer
        // and the end: it always hears of the whole batch, and may still cancel it then.
        if (!cancelled && reportedAll != m_jobs.size()) {
            cancelled = !Continue(m_jobs.size());
        }
        return !cancelled;
    }

    // On the calling thread (asked for, or no thread to be had): one derivation after the
    // other, asking between them.
    bool RunHere()
    {
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            if (!Continue(i)) {
                return false;
            }
            m_results[i].m_status =
                DeriveSealKey(m_password, m_jobs[i].m_salt, m_jobs[i].m_costs, m_options.m_limit, m_results[i].m_key);
        }
        return Continue(m_jobs.size());
    }

private:
    // Whether the next job may start beside the running ones.
    [[nodiscard]] bool Fits() const
    {
        return m_state.running == 0 ||
               m_state.runningKiB + m_jobs[m_state.next].m_costs.m_nMemoryKiB <= m_options.m_nMemoryBudgetKiB;
    }

    // The caller's answer whether to go on; a callback that throws cancels.
    [[nodiscard]] bool Continue(std::size_t done) const
    {
        if (!m_options.m_progress) {
            return true;
        }
        try {
            return m_options.m_progress(done, m_jobs.size());
        } catch (...) {
            return false;
        }
    }

    std::string_view m_password;
    const std::vector<SealKeyJob>& m_jobs;
    const SealKeyBatchOptions& m_options;
    std::vector<SealKeyResult>& m_results;
    BatchState m_state;
};

} // namespace

bool DeriveSealKeys(std::string_view password, const std::vector<SealKeyJob>& jobs, const SealKeyBatchOptions& options,
                    std::vector<SealKeyResult>& results)
{
    results.clear();
    results.resize(jobs.size());
    if (jobs.empty()) {
        return true;
    }
    unsigned threads = options.m_nThreads != 0 ? options.m_nThreads : std::thread::hardware_concurrency();
    threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, jobs.size()));
    CBatch batch(password, jobs, options, results);
    // One thread asked for: the calling thread derives (the caller is asked between derivations).
    if (!(options.m_nThreads == 1 ? batch.RunHere() : batch.Run(threads))) {
        results.clear(); // the keys wipe themselves
        return false;
    }
    return true;
}

} // namespace quillmere
