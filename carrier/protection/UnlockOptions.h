#pragma once
// Room carrier/protection: what every item protection offers the carrier, and how an unlock asks it.

#include "crypto/SealCosts.h"
#include "crypto/SealKeyBatch.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillmere {

// The key-derivation work of one derivation at the default costs (passes x
// KiB): the unit a work budget counts in.
constexpr std::uint64_t SEAL_DEFAULT_WORK =
    static_cast<std::uint64_t>(SEAL_DEFAULT_COSTS.m_nOps) * SEAL_DEFAULT_COSTS.m_nMemoryKiB;

// How CCarrier::UnlockItems goes about sealed items. Classic items cost
// nothing to try; every sealed item needs a key derived under its own salt
// (one derivation per distinct salt and costs). The defaults try every sealed
// item within the ceiling, on every core, as long as the caller lets them.
struct UnlockOptions
{
    // Stored costs beyond this are never run: the item stays locked.
    SealCostLimit m_costLimit = SEAL_COST_CEILING;
    // 0: none. Otherwise the most derivation work one unlock runs, where each
    // derivation counts its own work but at least SEAL_DEFAULT_WORK (so that
    // forged items of the least cost cannot be many). Derivations are planned
    // in directory order; the first that does not fit what is left, and every
    // one after it, is not run: those items stay locked (UnlockReport::m_nNotTried).
    std::uint64_t m_nWorkBudget = 0;
    // Worker threads (0: one per core; 1: none, the calling thread derives) and the memory the
    // derivations running at once may share.
    unsigned m_nThreads = 0;
    std::uint64_t m_nMemoryBudgetKiB = SEAL_BATCH_MEMORY_KIB;
    // Asked on the calling thread while derivations run (see SealKeyBatchOptions):
    // false cancels the whole unlock, which then changes nothing.
    std::function<bool(std::size_t done, std::size_t total)> m_progress;
};

// What one unlock did and what it left, for callers that explain it.
struct UnlockReport
{
    std::uint32_t m_nUnlocked = 0;       // items unlocked now, of either protection
    std::uint32_t m_nDerivations = 0;    // keys derived for sealed items
    std::uint32_t m_nNotTried = 0;       // sealed items left locked because the work budget was spent
    std::uint32_t m_nTooCostly = 0;      // sealed items whose stored costs pass the limit
    std::uint32_t m_nUnsupported = 0;    // sealed items of a newer format version
    std::uint32_t m_nDamaged = 0;        // sealed items whose stored form does not hold together
    std::uint32_t m_nOutOfMemory = 0;    // sealed items whose key derivation could not get its memory
    std::uint32_t m_nStealthDamaged = 0; // 1 when the password opens a stealth payload that does not hold together
};

} // namespace quillmere
