// Filtering and compressing a PNG's rows the way the file it came from was
// made, so that a save of changed samples carries the same compression
// signature (zlib header, block structure, chunk sizes) as the original.
#include "carrier/picture/png/PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quillmere {

namespace {

// A candidate matching this much of the cover's stream is taken: settings
// that differ diverge within the first blocks, and comparing
// a whole large picture's stream would double the first save's time.
constexpr std::size_t kMatchPrefixBytes = std::size_t{128} << 10;

// The adaptive rule is recognised from the first rows and then every few:
// trying the five filters on every row of a large picture costs a tenth of a
// save, and a cover written by another rule differs from it within a few rows.
constexpr std::size_t kRuleCheckedRows = 64;
constexpr std::size_t kRuleCheckStep = 8;

constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

std::uint32_t SignedSum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t v = bytes[i];
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

void UnfilterRow(int type, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::size_t bpp)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) >> 1;
            break;
        case 4:
            predictor = Paeth(a, b, c);
            break;
        default:
            break;
        }
        row[i] = static_cast<std::uint8_t>(row[i] + predictor);
    }
}

// The inflated size of the cover's image data, from its header.
std::uint64_t RawSize(const PngCover& cover)
{
    const std::uint64_t bits = std::uint64_t{PngChannels(cover.ColorType())} * cover.BitDepth();
    const std::uint64_t width = cover.Width();
    const std::uint64_t height = cover.Height();
    if (!cover.Interlaced()) {
        return height * (1 + (width * bits + 7) / 8);
    }
    static const unsigned first[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const unsigned step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint64_t w =
            width > first[pass][0] ? (width - first[pass][0] + step[pass][0] - 1) / step[pass][0] : 0;
        const std::uint64_t h =
            height > first[pass][1] ? (height - first[pass][1] + step[pass][1] - 1) / step[pass][1] : 0;
        if (w > 0 && h > 0) {
            total += h * (1 + (w * bits + 7) / 8);
        }
    }
    return total;
}

bool Inflate(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& raw)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(stream.size(), 0x7FFFFFFFU));
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(raw.size(), 0x7FFFFFFFU));
    const int result = inflate(&z, Z_FINISH);
    const bool whole = (result == Z_STREAM_END || result == Z_BUF_ERROR) && z.total_out == raw.size();
    inflateEnd(&z);
    return whole;
}

struct Candidate
{
    int level;
    int strategy;
    int memLevel;
};

// The settings a zlib header's level class allows, the common encoders'
// first: libpng-based ones filter and use memory level 9 or zlib's 8.
std::vector<Candidate> Candidates(int levelClass)
{
    std::vector<Candidate> out;
    const auto add = [&](std::initializer_list<int> levels, std::initializer_list<int> strategies) {
        for (const int strategy : strategies) {
            for (const int memLevel : {9, 8}) {
                for (const int level : levels) {
                    out.push_back({level, strategy, memLevel});
                }
            }
        }
    };
    switch (levelClass) {
    case 0:
        add({1}, {Z_FILTERED, Z_DEFAULT_STRATEGY});
        add({6}, {Z_RLE, Z_HUFFMAN_ONLY}); // any level above 0 gives these the same stream
        break;
    case 1:
        add({5, 4, 3, 2}, {Z_FILTERED, Z_DEFAULT_STRATEGY});
        break;
    case 2:
        add({6}, {Z_FILTERED, Z_DEFAULT_STRATEGY});
        break;
    default:
        add({9, 7, 8}, {Z_FILTERED, Z_DEFAULT_STRATEGY});
        break;
    }
    return out;
}

// Whether compressing `raw` with `setting` gives `stream` (its first
// kMatchPrefixBytes, or all of it when shorter).
bool Reproduces(const std::vector<std::uint8_t>& raw, const std::vector<std::uint8_t>& stream,
                const PngDeflateSetting& setting)
{
    z_stream z{};
    if (deflateInit2(&z, setting.level, Z_DEFLATED, setting.windowBits, setting.memLevel, setting.strategy) != Z_OK) {
        return false;
    }
    const std::size_t wanted = std::min(stream.size(), kMatchPrefixBytes);
    std::vector<std::uint8_t> out(kPieceBytes);
    std::size_t compared = 0;
    std::size_t fed = 0;
    bool same = true;
    int result = Z_OK;
    while (same && compared < wanted && result != Z_STREAM_END) {
        if (z.avail_in == 0 && fed < raw.size()) {
            const std::size_t piece = std::min(kPieceBytes, raw.size() - fed);
            z.next_in = const_cast<Bytef*>(raw.data() + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = deflate(&z, fed == raw.size() && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR) {
            same = false;
            break;
        }
        const std::size_t produced = out.size() - z.avail_out;
        const std::size_t take = std::min(produced, stream.size() - compared);
        same = take == produced && std::memcmp(out.data(), stream.data() + compared, take) == 0;
        compared += take;
    }
    // A stream shorter than the prefix must end exactly where the cover's does.
    if (same && wanted == stream.size() && result != Z_STREAM_END) {
        same = false;
    }
    deflateEnd(&z);
    return same && compared >= wanted;
}

} // namespace

unsigned PngChannels(std::uint8_t colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

void FilterPngRow(int type, const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::size_t bpp,
                  std::uint8_t* out)
{
    switch (type) {
    case 1:
        for (std::size_t i = 0; i < bytes; ++i) {
            out[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
        }
        return;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i) {
            out[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
        }
        return;
    case 3:
        for (std::size_t i = 0; i < bytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            out[i] = static_cast<std::uint8_t>(row[i] - ((a + previous[i]) >> 1));
        }
        return;
    case 4:
        for (std::size_t i = 0; i < bytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int c = i >= bpp ? previous[i - bpp] : 0;
            out[i] = static_cast<std::uint8_t>(row[i] - Paeth(a, previous[i], c));
        }
        return;
    default:
        std::memcpy(out, row, bytes);
        return;
    }
}

int ChooseAdaptiveFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::size_t bpp,
                         std::uint8_t* scratch)
{
    int best = 0;
    std::uint32_t bestSum = 0;
    for (int type = 0; type < 5; ++type) {
        std::uint8_t* out = scratch + static_cast<std::size_t>(type) * bytes;
        FilterPngRow(type, row, previous, bytes, bpp, out);
        const std::uint32_t sum = SignedSum(out, bytes);
        if (type == 0 || sum < bestSum) {
            best = type;
            bestSum = sum;
        }
    }
    return best;
}

CarrierError FindPngDeflateSetting(const PngCover& cover, PngDeflateSetting& setting,
                                   std::vector<std::uint8_t>& rowFilters)
{
    rowFilters.clear();
    if (cover.stream.size() < 2) {
        return CarrierError::PngDamaged;
    }
    const int windowBits = (cover.stream[0] >> 4) + 8;
    const int levelClass = cover.stream[1] >> 6;
    const std::vector<Candidate> candidates = Candidates(levelClass);
    PngDeflateSetting found;
    found.windowBits = windowBits < 9 ? 9 : (windowBits > 15 ? 15 : windowBits);
    found.level = candidates.front().level;
    found.strategy = candidates.front().strategy;
    found.memLevel = candidates.front().memLevel;

    std::vector<std::uint8_t> raw;
    try {
        raw.resize(static_cast<std::size_t>(RawSize(cover)));
    } catch (const std::bad_alloc&) {
        return CarrierError::OutOfMemory;
    }
    if (!Inflate(cover.stream, raw)) {
        setting = found; // a stream the reader took but this cannot follow: the likeliest setting
        return CarrierError::None;
    }
    for (const Candidate& candidate : candidates) {
        PngDeflateSetting trial = found;
        trial.level = candidate.level;
        trial.strategy = candidate.strategy;
        trial.memLevel = candidate.memLevel;
        if (Reproduces(raw, cover.stream, trial)) {
            found = trial;
            found.exact = true;
            break;
        }
    }

    if (!cover.Interlaced()) {
        const std::size_t bits = std::size_t{PngChannels(cover.ColorType())} * cover.BitDepth();
        const std::size_t rowBytes = (std::size_t{cover.Width()} * bits + 7) / 8;
        const std::size_t bpp = bits >= 8 ? bits / 8 : 1;
        const std::size_t height = cover.Height();
        std::vector<std::uint8_t> zeros;
        std::vector<std::uint8_t> scratch;
        try {
            rowFilters.resize(height);
            zeros.assign(rowBytes, 0);
            scratch.resize(rowBytes * 5);
        } catch (const std::bad_alloc&) {
            return CarrierError::OutOfMemory;
        }
        bool adaptive = true;
        bool fixed = true;
        const std::uint8_t* previous = zeros.data();
        for (std::size_t y = 0; y < height; ++y) {
            std::uint8_t* line = raw.data() + y * (rowBytes + 1);
            const std::uint8_t type = line[0];
            rowFilters[y] = type;
            UnfilterRow(type, line + 1, previous, rowBytes, bpp);
            fixed = fixed && type == rowFilters[0];
            // Low depths and palettes are never filtered adaptively by libpng.
            if (adaptive && bits >= 8 && (y < kRuleCheckedRows || y % kRuleCheckStep == 0)) {
                adaptive = ChooseAdaptiveFilter(line + 1, previous, rowBytes, bpp, scratch.data()) == type;
            }
            previous = line + 1;
        }
        if (adaptive && bits >= 8) {
            found.filters = PngDeflateSetting::Filters::Adaptive;
        } else if (fixed) {
            found.filters = PngDeflateSetting::Filters::Fixed;
            found.fixedFilter = rowFilters.empty() ? 0 : rowFilters[0];
        } else {
            found.filters = PngDeflateSetting::Filters::AsCover;
        }
    }
    setting = found;
    return CarrierError::None;
}

struct CPngIdatWriter::State
{
    z_stream z{};
    bool started = false;
    std::vector<std::uint8_t> chunk; // 8 header bytes, then data
    std::vector<std::uint8_t> out;
};

CPngIdatWriter::CPngIdatWriter(Emit emit, void* context, std::size_t chunkBytes)
    : m_emit(emit), m_context(context), m_chunkBytes(chunkBytes == 0 ? 8192 : chunkBytes)
{}

CPngIdatWriter::~CPngIdatWriter()
{
    if (m_state && m_state->started) {
        deflateEnd(&m_state->z);
    }
}

CarrierError CPngIdatWriter::Start(const PngDeflateSetting& setting)
{
    m_state.reset(new (std::nothrow) State);
    if (!m_state) {
        return CarrierError::OutOfMemory;
    }
    try {
        m_state->out.resize(kPieceBytes);
        m_state->chunk.reserve(8 + std::min(m_chunkBytes, std::size_t{1} << 20));
        m_state->chunk.resize(8);
    } catch (const std::bad_alloc&) {
        return CarrierError::OutOfMemory;
    }
    const int result =
        deflateInit2(&m_state->z, setting.level, Z_DEFLATED, setting.windowBits, setting.memLevel, setting.strategy);
    if (result != Z_OK) {
        return result == Z_MEM_ERROR ? CarrierError::OutOfMemory : CarrierError::WriteFailed;
    }
    m_state->started = true;
    return CarrierError::None;
}

bool CPngIdatWriter::EmitChunk(std::size_t length)
{
    std::vector<std::uint8_t>& chunk = m_state->chunk;
    chunk[0] = static_cast<std::uint8_t>(length >> 24);
    chunk[1] = static_cast<std::uint8_t>(length >> 16);
    chunk[2] = static_cast<std::uint8_t>(length >> 8);
    chunk[3] = static_cast<std::uint8_t>(length);
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), chunk.data() + 4, 4 + length);
    std::uint8_t tail[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                            static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    const bool sent = m_emit(m_context, chunk.data(), 8 + length) && m_emit(m_context, tail, 4);
    chunk.resize(8);
    return sent;
}

CarrierError CPngIdatWriter::Deflate(const std::uint8_t* data, std::size_t size, int flush)
{
    z_stream& z = m_state->z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        z.next_out = m_state->out.data();
        z.avail_out = static_cast<uInt>(m_state->out.size());
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR) {
            return CarrierError::WriteFailed;
        }
        const std::size_t produced = m_state->out.size() - z.avail_out;
        const std::uint8_t* from = m_state->out.data();
        std::size_t left = produced;
        while (left > 0) {
            const std::size_t room = m_chunkBytes - (m_state->chunk.size() - 8);
            const std::size_t take = std::min(room, left);
            try {
                m_state->chunk.insert(m_state->chunk.end(), from, from + take);
            } catch (const std::bad_alloc&) {
                return CarrierError::OutOfMemory;
            }
            from += take;
            left -= take;
            if (m_state->chunk.size() - 8 == m_chunkBytes && !EmitChunk(m_chunkBytes)) {
                return CarrierError::WriteFailed;
            }
        }
        if (flush == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) {
            return CarrierError::None;
        }
    }
}

CarrierError CPngIdatWriter::Row(std::uint8_t filter, const std::uint8_t* filtered, std::size_t bytes)
{
    CarrierError error = Deflate(&filter, 1, Z_NO_FLUSH);
    if (error == CarrierError::None) {
        error = Deflate(filtered, bytes, Z_NO_FLUSH);
    }
    return error;
}

CarrierError CPngIdatWriter::Finish()
{
    const CarrierError error = Deflate(nullptr, 0, Z_FINISH);
    if (error != CarrierError::None) {
        return error;
    }
    if (m_state->chunk.size() > 8 && !EmitChunk(m_state->chunk.size() - 8)) {
        return CarrierError::WriteFailed;
    }
    return CarrierError::None;
}

bool EmitPngChunk(CPngIdatWriter::Emit emit, void* context, const char* type, const std::uint8_t* data,
                  std::size_t size)
{
    std::uint8_t head[8] = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                            static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32_z(crc32_z(0, nullptr, 0), head + 4, 4);
    if (size > 0) {
        crc = crc32_z(crc, data, size);
    }
    const std::uint8_t tail[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                  static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    return emit(context, head, 8) && (size == 0 || emit(context, data, size)) && emit(context, tail, 4);
}

} // namespace quillmere
