#include "stego/StegoEmbed.h"

#include "crypto/Sodium.h"
#include "stego/CostMap.h"
#include "stego/CostSource.h"
#include "stego/StcViterbi.h"
#include "stego/StegoLayout.h"
#include "stego/UsableMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace quillmere {

namespace {

// Buffers one thread reuses from piece to piece.
struct PieceWork
{
    CStcViterbi viterbi;
    std::vector<std::uint32_t> positions;
    std::vector<std::uint8_t> x;
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> bits;
    std::vector<float> costs;
};

// A byte one step up or down: +1 at 0, -1 at 255, else as `up` says.
std::uint8_t Stepped(std::uint8_t value, bool up)
{
    const bool plus = value == 0 || (value != 255 && up);
    return static_cast<std::uint8_t>(plus ? value + 1 : value - 1);
}

// A coefficient one step up or down, never leaving the coded range: +1 at its
// lower edge, -1 at its upper one, else as `up` says.
std::int16_t Stepped(std::int16_t value, bool up)
{
    const bool plus = value <= -STEGO_COEFFICIENT_LIMIT || (value < STEGO_COEFFICIENT_LIMIT && up);
    return static_cast<std::int16_t>(plus ? value + 1 : value - 1);
}

// The values to change, one bit each, set by several threads at once.
class CChangeSet
{
public:
    [[nodiscard]] bool Reset(std::size_t size)
    {
        try {
            m_words.assign((size + 63) / 64, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    void Add(std::size_t offset)
    {
        __atomic_fetch_or(&m_words[offset / 64], std::uint64_t{1} << (offset % 64), __ATOMIC_RELAXED);
    }

    // Changes every marked value by +1 or -1: as its Stepped() says from bit
    // (o mod 8) of byte floor(o / 8) of the Directions keystream for the value
    // at offset o (1: +1), so that both come equally often. Returns the number changed.
    template <typename Value> std::size_t Apply(Value* values, const StegoKey& key) const
    {
        CKeyStream directions(key, KeyStreamUse::Directions, 0, 0);
        std::size_t changed = 0;
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            const std::uint64_t low = directions.Next();
            const std::uint64_t up = low | std::uint64_t{directions.Next()} << 32;
            for (std::uint64_t bits = m_words[w]; bits != 0; bits &= bits - 1) {
                const auto bit = static_cast<unsigned>(__builtin_ctzll(bits));
                Value& value = values[w * 64 + bit];
                value = Stepped(value, ((up >> bit) & 1U) != 0);
                ++changed;
            }
        }
        return changed;
    }

private:
    std::vector<std::uint64_t> m_words;
};

// Runs task(work, piece) for every piece on up to `threads` threads; the first failure stops the rest.
StegoStatus ForEachPiece(std::size_t pieces, unsigned threads,
                         const std::function<StegoStatus(PieceWork&, std::size_t)>& task)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> failure{static_cast<int>(StegoStatus::Ok)};
    const auto work = [&] {
        try {
            PieceWork buffers;
            for (std::size_t piece = next++; piece < pieces && failure == 0; piece = next++) {
                const StegoStatus status = task(buffers, piece);
                if (status != StegoStatus::Ok) {
                    int expected = 0;
                    failure.compare_exchange_strong(expected, static_cast<int>(status));
                }
            }
        } catch (const std::bad_alloc&) {
            int expected = 0;
            failure.compare_exchange_strong(expected, static_cast<int>(StegoStatus::OutOfMemory));
        }
    };
    const std::size_t helpers = std::min<std::size_t>(std::max(1U, threads), pieces) - (pieces > 0 ? 1 : 0);
    std::vector<std::thread> pool;
    try {
        for (std::size_t i = 0; i < helpers; ++i) {
            pool.emplace_back(work);
        }
    } catch (const std::exception&) {
        // Fewer helpers only cost time.
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    return static_cast<StegoStatus>(failure.load());
}

bool ArgumentsValid(const void* bytes, std::size_t size, const CUsableMask& usable, const std::uint8_t* message,
                    std::size_t bitCount, const StegoOptions& options)
{
    return (bytes != nullptr || size == 0) && (message != nullptr || bitCount == 0) && usable.Size() == size &&
           size <= STEGO_MAX_BUFFER_BYTES && options.height >= STC_MIN_HEIGHT && options.height <= STC_MAX_HEIGHT;
}

// What embedding and extracting both refuse before any work, in this order.
StegoStatus CheckCall(const void* bytes, std::size_t size, const CUsableMask& usable, const std::uint8_t* message,
                      std::size_t bitCount, const StegoOptions& options)
{
    if (!ArgumentsValid(bytes, size, usable, message, bitCount, options)) {
        return StegoStatus::InvalidArgument;
    }
    if (!SodiumReady()) {
        return StegoStatus::Unavailable;
    }
    return bitCount > usable.Count() ? StegoStatus::TooLarge : StegoStatus::Ok;
}

// Gathers a piece's positions and its share of the message (one bit per value: its parity).
template <typename Value>
StegoStatus LoadPiece(const Value* bytes, const CUsableMask& usable, const StegoKey& key, const CStripePieces& pieces,
                      std::size_t piece, PieceWork& work)
{
    const StegoStatus status = pieces.Positions(key, usable, piece, work.positions);
    if (status != StegoStatus::Ok) {
        return status;
    }
    const std::size_t length = work.positions.size();
    try {
        work.x.resize(length);
        work.y.resize(length);
        work.bits.resize(pieces.PieceMessageBits(piece));
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    for (std::size_t j = 0; j < length; ++j) {
        work.x[j] = static_cast<std::uint8_t>(bytes[work.positions[j]] & 1);
    }
    return StegoStatus::Ok;
}

} // namespace

std::uint32_t StegoRateMillionths(double bitsPerByte)
{
    constexpr std::uint32_t kWhole = 1000000;
    if (!(bitsPerByte > 0)) {
        return 0;
    }
    if (bitsPerByte >= 1.0) {
        return kWhole;
    }
    return static_cast<std::uint32_t>(std::llround(bitsPerByte * kWhole));
}

std::size_t StegoCapacityBits(std::size_t usable, double bitsPerByte)
{
    // floor(usable × m / 10^6) without overflow: usable = q × 10^6 + r.
    constexpr std::size_t kWhole = 1000000;
    const std::size_t m = StegoRateMillionths(bitsPerByte);
    return usable / kWhole * m + usable % kWhole * m / kWhole;
}

namespace {

template <typename Value>
StegoStatus EmbedValues(Value* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                        const StegoKey& key, const std::uint8_t* message, std::size_t bitCount,
                        const StegoOptions& options, StegoReport* report)
{
    if (report != nullptr) {
        *report = StegoReport{};
    }
    const StegoStatus refused = CheckCall(bytes, size, usable, message, bitCount, options);
    if (refused != StegoStatus::Ok) {
        return refused;
    }
    std::vector<StegoStripe> stripes;
    CChangeSet changes;
    std::mutex distortionLock;
    double distortion = 0;
    try {
        stripes = PlanStripes(usable, bitCount);
        if (!changes.Reset(size)) {
            return StegoStatus::OutOfMemory;
        }
        CCostMap map;
        CStripePieces pieces;
        for (std::size_t s = 0; s < stripes.size(); ++s) {
            const StegoStripe& stripe = stripes[s];
            if (stripe.messageBits == 0) {
                continue;
            }
            if (!map.Reset(stripe.begin, stripe.end) || !costs.Fill(map)) {
                return StegoStatus::OutOfMemory;
            }
            StegoStatus status = pieces.Plan(key, static_cast<std::uint32_t>(s), stripe, options.height);
            if (status != StegoStatus::Ok) {
                return status;
            }
            status = ForEachPiece(pieces.Pieces(), options.threads, [&](PieceWork& work, std::size_t piece) {
                const std::size_t bits = pieces.PieceMessageBits(piece);
                if (bits == 0) {
                    return StegoStatus::Ok;
                }
                StegoStatus loaded = LoadPiece(bytes, usable, key, pieces, piece, work);
                if (loaded != StegoStatus::Ok) {
                    return loaded;
                }
                const std::size_t length = work.positions.size();
                try {
                    work.costs.resize(length);
                } catch (const std::bad_alloc&) {
                    return StegoStatus::OutOfMemory;
                }
                for (std::size_t j = 0; j < length; ++j) {
                    work.costs[j] = map.Get(work.positions[j]);
                }
                const std::size_t first = stripe.messageBegin + pieces.PieceMessageBegin(piece);
                for (std::size_t i = 0; i < bits; ++i) {
                    work.bits[i] = (message[(first + i) / 8] >> ((first + i) % 8)) & 1U;
                }
                double pieceDistortion = 0;
                const CStcCode code(options.height, length, bits);
                const StegoStatus coded = work.viterbi.Embed(code, length, work.x.data(), work.costs.data(),
                                                             work.bits.data(), work.y.data(), pieceDistortion);
                if (coded != StegoStatus::Ok) {
                    return coded;
                }
                for (std::size_t j = 0; j < length; ++j) {
                    if (work.y[j] != work.x[j]) {
                        changes.Add(work.positions[j]);
                    }
                }
                const std::lock_guard<std::mutex> hold(distortionLock);
                distortion += pieceDistortion;
                return StegoStatus::Ok;
            });
            if (status != StegoStatus::Ok) {
                return status;
            }
        }
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    // Only now, with every piece coded, does the buffer change.
    const std::size_t changed = changes.Apply(bytes, key);
    if (report != nullptr) {
        report->changes = changed;
        report->distortion = distortion;
    }
    return StegoStatus::Ok;
}

template <typename Value>
StegoStatus ExtractValues(const Value* bytes, std::size_t size, const CUsableMask& usable, const StegoKey& key,
                          std::size_t bitCount, std::uint8_t* message, const StegoOptions& options)
{
    const StegoStatus refused = CheckCall(bytes, size, usable, message, bitCount, options);
    if (refused != StegoStatus::Ok) {
        return refused;
    }
    std::fill(message, message + (bitCount + 7) / 8, std::uint8_t{0});
    std::mutex messageLock;
    try {
        const std::vector<StegoStripe> stripes = PlanStripes(usable, bitCount);
        CStripePieces pieces;
        for (std::size_t s = 0; s < stripes.size(); ++s) {
            const StegoStripe& stripe = stripes[s];
            if (stripe.messageBits == 0) {
                continue;
            }
            StegoStatus status = pieces.Plan(key, static_cast<std::uint32_t>(s), stripe, options.height);
            if (status != StegoStatus::Ok) {
                return status;
            }
            status = ForEachPiece(pieces.Pieces(), options.threads, [&](PieceWork& work, std::size_t piece) {
                const std::size_t bits = pieces.PieceMessageBits(piece);
                if (bits == 0) {
                    return StegoStatus::Ok;
                }
                const StegoStatus loaded = LoadPiece(bytes, usable, key, pieces, piece, work);
                if (loaded != StegoStatus::Ok) {
                    return loaded;
                }
                const CStcCode code(options.height, work.positions.size(), bits);
                code.Syndrome(work.x.data(), work.bits.data());
                const std::size_t first = stripe.messageBegin + pieces.PieceMessageBegin(piece);
                const std::lock_guard<std::mutex> hold(messageLock);
                for (std::size_t i = 0; i < bits; ++i) {
                    message[(first + i) / 8] |= static_cast<std::uint8_t>(work.bits[i] << ((first + i) % 8));
                }
                return StegoStatus::Ok;
            });
            if (status != StegoStatus::Ok) {
                return status;
            }
        }
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    return StegoStatus::Ok;
}

} // namespace

StegoStatus EmbedBits(std::uint8_t* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                      const StegoKey& key, const std::uint8_t* message, std::size_t bitCount,
                      const StegoOptions& options, StegoReport* report)
{
    return EmbedValues(bytes, size, usable, costs, key, message, bitCount, options, report);
}

StegoStatus EmbedBits(std::int16_t* coefficients, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                      const StegoKey& key, const std::uint8_t* message, std::size_t bitCount,
                      const StegoOptions& options, StegoReport* report)
{
    return EmbedValues(coefficients, size, usable, costs, key, message, bitCount, options, report);
}

StegoStatus ExtractBits(const std::uint8_t* bytes, std::size_t size, const CUsableMask& usable, const StegoKey& key,
                        std::size_t bitCount, std::uint8_t* message, const StegoOptions& options)
{
    return ExtractValues(bytes, size, usable, key, bitCount, message, options);
}

StegoStatus ExtractBits(const std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                        const StegoKey& key, std::size_t bitCount, std::uint8_t* message, const StegoOptions& options)
{
    return ExtractValues(coefficients, size, usable, key, bitCount, message, options);
}

} // namespace quillmere
