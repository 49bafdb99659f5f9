// libjpeg through its coefficient interface, its errors contained.
//
// The library ends a failed call with longjmp back to the setjmp of the
// function that called it. Everything between those two points is either the
// library's C code or the plain callbacks below, and each function here that
// calls setjmp keeps its state in a context struct of plain types reached by
// pointer, so no destructor is skipped and no local is read after a jump.
// Allocations the caller owns (vectors) happen in helpers that catch
// bad_alloc and run while the library is not on the stack.
#include "carrier/picture/jpeg/JpegLib.h"

#include "carrier/picture/jpeg/JpegOrientation.h"
#include "carrier/picture/jpeg/JpegScanWork.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace quillmere {

namespace {

struct ErrorManager
{
    jpeg_error_mgr pub; // first: the library's err pointer is cast back to this
    std::jmp_buf jump;
    CarrierError reason;
};

[[noreturn]] void FailWith(j_common_ptr cinfo, CarrierError reason)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->reason = reason;
    std::longjmp(manager->jump, 1);
}

CarrierError ReasonOf(int code)
{
    switch (code) {
    case JERR_BAD_PRECISION:
        return CarrierError::JpegPrecisionUnsupported;
    case JERR_SOF_UNSUPPORTED:
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
        return CarrierError::JpegCodingUnsupported;
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
        return CarrierError::JpegColorUnsupported;
    case JERR_OUT_OF_MEMORY:
        return CarrierError::OutOfMemory;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return CarrierError::TooLarge;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
        return CarrierError::Truncated;
    default:
        return CarrierError::JpegDamaged;
    }
}

void ErrorExit(j_common_ptr cinfo)
{
    FailWith(cinfo, ReasonOf(cinfo->err->msg_code));
}

// Level -1 is a warning about the data: the library would go on with zeros
// or skipped bytes where the file is damaged. Only notes on the header's
// conventions are let pass.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) {
        return; // trace messages
    }
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) {
        return;
    }
    FailWith(cinfo, code == JWRN_JPEG_EOF ? CarrierError::Truncated : CarrierError::JpegDamaged);
}

void OutputMessage(j_common_ptr /*cinfo*/) {}

void InstallErrorManager(ErrorManager& manager)
{
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ErrorExit;
    manager.pub.emit_message = EmitMessage;
    manager.pub.output_message = OutputMessage;
    manager.reason = CarrierError::None;
}

// A kept APPn or COM marker, in the library's image pool (freed with it).
struct SavedMarker
{
    SavedMarker* next;
    std::uint8_t code;
    std::size_t length;
    std::uint8_t* data;
};

struct ReadContext
{
    ErrorManager error;
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    const JpegLimits* limits;
    const std::uint8_t* data; // the whole file
    std::size_t size;
    std::uint32_t maxScans;
    std::size_t maxMetadataBytes;
    // Reading coefficients: scans and markers are recorded.
    bool recordScans;
    JpegScan* scans; // maxScans entries, in the image pool
    std::uint32_t scanCount;
    int lastScan;
    bool keepMarkers;
    std::size_t metadataBytes;
    std::size_t markerCount;
    SavedMarker* firstMarker;
    SavedMarker* lastMarker;
};

ReadContext* ContextOf(j_decompress_ptr cinfo)
{
    return static_cast<ReadContext*>(cinfo->client_data);
}

// Called as each scan starts and after each row of blocks: a new scan number
// is a new scan, counted against the limit.
void Progress(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    ReadContext* context = ContextOf(cinfo);
    if (cinfo->input_scan_number == context->lastScan) {
        return;
    }
    context->lastScan = cinfo->input_scan_number;
    if (context->scanCount >= context->maxScans) {
        FailWith(common, CarrierError::JpegTooManyScans);
    }
    if (context->recordScans && context->scans != nullptr) {
        JpegScan& scan = context->scans[context->scanCount];
        scan.components = {};
        scan.componentCount = static_cast<std::uint8_t>(cinfo->comps_in_scan);
        for (int i = 0; i < cinfo->comps_in_scan && i < 4; ++i) {
            scan.components[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(cinfo->cur_comp_info[i]->component_index);
        }
        scan.ss = static_cast<std::uint8_t>(cinfo->Ss);
        scan.se = static_cast<std::uint8_t>(cinfo->Se);
        scan.ah = static_cast<std::uint8_t>(cinfo->Ah);
        scan.al = static_cast<std::uint8_t>(cinfo->Al);
    }
    ++context->scanCount;
}

int NextByte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* source = cinfo->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(cinfo)) {
        FailWith(reinterpret_cast<j_common_ptr>(cinfo), CarrierError::Truncated);
    }
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// APPn and COM markers, read here rather than by the library so that their
// memory, all together, is held to the limit before it is spent.
boolean ProcessMarker(j_decompress_ptr cinfo)
{
    ReadContext* context = ContextOf(cinfo);
    auto* common = reinterpret_cast<j_common_ptr>(cinfo);
    const int high = NextByte(cinfo);
    const std::size_t declared = static_cast<std::size_t>(high) << 8 | static_cast<std::size_t>(NextByte(cinfo));
    if (declared < 2) {
        FailWith(common, CarrierError::JpegDamaged);
    }
    const std::size_t length = declared - 2;
    // Each marker also costs its record: a flood of empty ones counts too.
    const std::size_t cost = length + sizeof(SavedMarker);
    if (context->maxMetadataBytes - context->metadataBytes < cost || context->markerCount >= JPEG_MAX_MARKERS) {
        FailWith(common, CarrierError::JpegMetadataTooLarge);
    }
    context->metadataBytes += cost;
    ++context->markerCount;
    if (!context->keepMarkers) {
        for (std::size_t i = 0; i < length; ++i) {
            (void)NextByte(cinfo);
        }
        return TRUE;
    }
    auto* marker = static_cast<SavedMarker*>(cinfo->mem->alloc_small(common, JPOOL_IMAGE, sizeof(SavedMarker)));
    marker->next = nullptr;
    marker->code = static_cast<std::uint8_t>(cinfo->unread_marker);
    marker->length = length;
    marker->data = static_cast<std::uint8_t*>(cinfo->mem->alloc_large(common, JPOOL_IMAGE, length > 0 ? length : 1));
    jpeg_source_mgr* source = cinfo->src;
    std::size_t copied = 0;
    while (copied < length) {
        if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(cinfo)) {
            FailWith(common, CarrierError::Truncated);
        }
        const std::size_t take = source->bytes_in_buffer < length - copied ? source->bytes_in_buffer : length - copied;
        std::memcpy(marker->data + copied, source->next_input_byte, take);
        source->next_input_byte += take;
        source->bytes_in_buffer -= take;
        copied += take;
    }
    if (context->lastMarker != nullptr) {
        context->lastMarker->next = marker;
    } else {
        context->firstMarker = marker;
    }
    context->lastMarker = marker;
    return TRUE;
}

void PrepareRead(ReadContext& context, const std::uint8_t* data, std::size_t size, const JpegLimits& limits)
{
    const JpegLimits defaults;
    context.limits = &limits;
    context.data = data;
    context.size = size;
    context.maxScans = limits.maxScans < defaults.maxScans ? limits.maxScans : defaults.maxScans;
    context.maxMetadataBytes =
        limits.maxMetadataBytes < defaults.maxMetadataBytes ? limits.maxMetadataBytes : defaults.maxMetadataBytes;
    context.recordScans = false;
    context.scans = nullptr;
    context.scanCount = 0;
    context.lastScan = 0;
    context.keepMarkers = false;
    context.metadataBytes = 0;
    context.markerCount = 0;
    context.firstMarker = nullptr;
    context.lastMarker = nullptr;
    context.cinfo.client_data = &context;
    context.progress.progress_monitor = Progress;
    context.cinfo.progress = &context.progress;
    jpeg_mem_src(&context.cinfo, data, static_cast<unsigned long>(size));
    jpeg_set_marker_processor(&context.cinfo, JPEG_COM, ProcessMarker);
    // APP0 (JFIF) and APP14 (Adobe) stay with the library: they say how the
    // colours are coded, and the writer writes its own.
    for (int code = JPEG_APP0 + 1; code <= JPEG_APP0 + 15; ++code) {
        if (code != JPEG_APP0 + 14) {
            jpeg_set_marker_processor(&context.cinfo, code, ProcessMarker);
        }
    }
}

std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::uint32_t>((a + b - 1) / b);
}

// The header as far as this reader accepts it: 8-bit Huffman-coded
// greyscale or YCbCr in the usual samplings, of a size within the limits,
// in a file long enough to hold that many blocks.
CarrierError JudgeHeader(const jpeg_decompress_struct& cinfo, std::size_t fileSize, const JpegLimits& limits)
{
    const JpegLimits defaults;
    if (cinfo.data_precision != 8) {
        return CarrierError::JpegPrecisionUnsupported;
    }
    if (cinfo.arith_code) {
        return CarrierError::JpegCodingUnsupported;
    }
    const bool gray = cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_YCbCr;
    if (!gray && !ycc) {
        return CarrierError::JpegColorUnsupported;
    }
    if (ycc) {
        const jpeg_component_info* c = cinfo.comp_info;
        const bool lumaUsual = (c[0].h_samp_factor == 1 || c[0].h_samp_factor == 2 || c[0].h_samp_factor == 4) &&
                               (c[0].v_samp_factor == 1 || c[0].v_samp_factor == 2);
        const bool chromaFull =
            c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
        if (!lumaUsual || !chromaFull) {
            return CarrierError::JpegSamplingUnsupported;
        }
    }
    const std::uint32_t minSide = limits.minSide;
    if (cinfo.image_width < minSide || cinfo.image_height < minSide) {
        return CarrierError::TooSmall;
    }
    const std::uint64_t maxPixels = limits.maxPixels < defaults.maxPixels ? limits.maxPixels : defaults.maxPixels;
    // Both sides are below 2^16 in a JPEG: no overflow.
    if (std::uint64_t{cinfo.image_width} * cinfo.image_height > maxPixels) {
        return CarrierError::TooLarge;
    }
    // Each block codes at least its DC difference, in at least one bit, so a
    // file holds at least one byte per eight blocks; a few bytes declaring a
    // huge picture are refused before its coefficients are allocated.
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const std::uint32_t w = CeilDiv(std::uint64_t{cinfo.image_width} * static_cast<unsigned>(c.h_samp_factor),
                                        static_cast<unsigned>(cinfo.max_h_samp_factor));
        const std::uint32_t h = CeilDiv(std::uint64_t{cinfo.image_height} * static_cast<unsigned>(c.v_samp_factor),
                                        static_cast<unsigned>(cinfo.max_v_samp_factor));
        blocks += std::uint64_t{CeilDiv(w, 8)} * CeilDiv(h, 8);
    }
    if (std::uint64_t{fileSize} * 8 < blocks) {
        return CarrierError::Truncated;
    }
    return CarrierError::None;
}

// The work the file's scans ask of the decoder, judged from their headers
// before any of them is decoded.
CarrierError JudgeScanWork(const ReadContext& context)
{
    const jpeg_decompress_struct& cinfo = context.cinfo;
    JpegFrameLayout layout;
    layout.width = cinfo.image_width;
    layout.height = cinfo.image_height;
    layout.count = cinfo.num_components < 4 ? static_cast<std::size_t>(cinfo.num_components) : 4;
    for (std::size_t i = 0; i < layout.count; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        layout.ids[i] = static_cast<std::uint8_t>(c.component_id);
        layout.hSampling[i] = static_cast<std::uint8_t>(c.h_samp_factor);
        layout.vSampling[i] = static_cast<std::uint8_t>(c.v_samp_factor);
    }
    const std::uint64_t budget = JpegScanBudget(layout);
    return JpegScanVisits(context.data, context.size, layout, budget) > budget ? CarrierError::JpegScanWorkTooLarge
                                                                               : CarrierError::None;
}

bool SizeRows(JpegComponent& component) noexcept
{
    try {
        component.rows.assign(component.heightInBlocks, nullptr);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KeepMarkers(const SavedMarker* first, std::vector<JpegMarker>& markers) noexcept
{
    try {
        for (const SavedMarker* m = first; m != nullptr; m = m->next) {
            JpegMarker marker;
            marker.code = m->code;
            marker.data.assign(m->data, m->data + m->length);
            markers.push_back(std::move(marker));
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KeepScans(const JpegScan* scans, std::uint32_t count, std::vector<JpegScan>& out) noexcept
{
    try {
        out.assign(scans, scans + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The header's values into `picture`, its components without coefficients yet.
void TakeHeader(const jpeg_decompress_struct& cinfo, JpegPicture& picture)
{
    picture.width = cinfo.image_width;
    picture.height = cinfo.image_height;
    picture.color = cinfo.num_components == 1 ? JpegColor::Gray : JpegColor::YCbCr;
    picture.progressive = cinfo.progressive_mode != 0;
    picture.restartInterval = static_cast<std::uint16_t>(cinfo.restart_interval);
    for (std::size_t t = 0; t < 4; ++t) {
        const JQUANT_TBL* table = cinfo.quant_tbl_ptrs[t];
        picture.quantTablePresent[t] = table != nullptr;
        if (table != nullptr) {
            for (std::size_t k = 0; k < 64; ++k) {
                picture.quantTables[t][k] = table->quantval[k];
            }
        }
    }
    picture.jfif = cinfo.saw_JFIF_marker != 0;
    picture.densityUnit = cinfo.density_unit;
    picture.xDensity = cinfo.X_density;
    picture.yDensity = cinfo.Y_density;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        JpegComponent component;
        component.id = static_cast<std::uint8_t>(c.component_id);
        component.hSampling = static_cast<std::uint8_t>(c.h_samp_factor);
        component.vSampling = static_cast<std::uint8_t>(c.v_samp_factor);
        component.quantTable = static_cast<std::uint8_t>(c.quant_tbl_no);
        component.widthInBlocks = c.width_in_blocks;
        component.heightInBlocks = c.height_in_blocks;
        picture.components[static_cast<std::size_t>(i)] = std::move(component);
    }
}

// The table each component's coefficients were quantised with: the one in
// force at its first scan, which the library keeps a copy of then. A DQT
// between scans may have redefined a slot since the header, and two
// components that name one slot may have been quantised with different
// tables: the later one then gets a slot no component names.
void TakeScanTables(const jpeg_decompress_struct& cinfo, JpegPicture& picture)
{
    std::array<bool, 4> named{};
    for (const JpegComponent& component : picture.components) {
        named[component.quantTable % 4] = true;
    }
    std::array<bool, 4> taken{};
    for (std::size_t i = 0; i < picture.components.size(); ++i) {
        const JQUANT_TBL* used = cinfo.comp_info[i].quant_table;
        if (used == nullptr) {
            continue; // never in a scan: its coefficients are all zero, any table gives them
        }
        std::array<std::uint16_t, 64> values{};
        for (std::size_t k = 0; k < 64; ++k) {
            values[k] = used->quantval[k];
        }
        JpegComponent& component = picture.components[i];
        std::size_t slot = component.quantTable % 4;
        if (taken[slot] && picture.quantTables[slot] != values) {
            for (std::size_t t = 0; t < 4; ++t) {
                if (!named[t] && !taken[t]) {
                    slot = t;
                    break;
                }
            }
        }
        picture.quantTables[slot] = values;
        picture.quantTablePresent[slot] = true;
        taken[slot] = true;
        named[slot] = true;
        component.quantTable = static_cast<std::uint8_t>(slot);
    }
}

bool SizeComponents(JpegPicture& picture, int count) noexcept
{
    try {
        picture.components.resize(static_cast<std::size_t>(count));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The body of JpegLibReadCoefficients past setjmp: jumps out on any failure.
CarrierError ReadCoefficientsBody(ReadContext& context, std::size_t size, JpegPicture& picture)
{
    jpeg_decompress_struct& cinfo = context.cinfo;
    auto* common = reinterpret_cast<j_common_ptr>(&cinfo);
    context.scans = static_cast<JpegScan*>(
        cinfo.mem->alloc_small(common, JPOOL_IMAGE, sizeof(JpegScan) * (context.maxScans > 0 ? context.maxScans : 1)));
    (void)jpeg_read_header(&cinfo, TRUE);
    CarrierError judged = JudgeHeader(cinfo, size, *context.limits);
    if (judged == CarrierError::None) {
        judged = JudgeScanWork(context);
    }
    if (judged != CarrierError::None) {
        return judged;
    }
    if (!SizeComponents(picture, cinfo.num_components)) {
        return CarrierError::OutOfMemory;
    }
    TakeHeader(cinfo, picture);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    // The arrays stay where the library put them, whole in memory (it has no
    // backing store): their rows are the picture's, and the library's object
    // lives on with them, never finished, which would free them.
    for (std::size_t i = 0; i < picture.components.size(); ++i) {
        JpegComponent& component = picture.components[i];
        if (!SizeRows(component)) {
            return CarrierError::OutOfMemory;
        }
        for (JDIMENSION row = 0; row < component.heightInBlocks; ++row) {
            JBLOCKARRAY blocks = cinfo.mem->access_virt_barray(common, arrays[i], row, 1, FALSE);
            component.rows[row] = blocks[0][0];
        }
    }
    TakeScanTables(cinfo, picture);
    if (!KeepScans(context.scans, context.scanCount, picture.scans) ||
        !KeepMarkers(context.firstMarker, picture.markers)) {
        return CarrierError::OutOfMemory;
    }
    return CarrierError::None;
}

static_assert(sizeof(JCOEF) == sizeof(std::int16_t), "the library's rows are the picture's");

// Rows decoded at a time for a picture turned a quarter: enough that a
// stored column lands in an upright row in runs rather than single pixels.
constexpr JDIMENSION kStripRows = 32;

CarrierError DecodePixelsBody(ReadContext& context, std::uint32_t width, std::uint32_t height,
                              const CJpegOrientation& orientation, std::uint8_t* pixels)
{
    jpeg_decompress_struct& cinfo = context.cinfo;
    auto* common = reinterpret_cast<j_common_ptr>(&cinfo);
    (void)jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width != width || cinfo.image_height != height) {
        return CarrierError::JpegDamaged;
    }
    const CarrierError judged = JudgeScanWork(context);
    if (judged != CarrierError::None) {
        return judged;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    (void)jpeg_start_decompress(&cinfo);
    if (!orientation.SwapsSides()) {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = orientation.UprightRow(pixels, cinfo.output_scanline);
            (void)jpeg_read_scanlines(&cinfo, &row, 1);
            orientation.Settle(row);
        }
    } else {
        // A strip in the library's pool rather than a second whole picture:
        // its rows become columns of the buffer.
        const auto stride = static_cast<JDIMENSION>(width * 3);
        JSAMPARRAY strip = cinfo.mem->alloc_sarray(common, JPOOL_IMAGE, stride, kStripRows);
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            JDIMENSION rows = 0;
            while (rows < kStripRows && cinfo.output_scanline < cinfo.output_height) {
                const JDIMENSION read = jpeg_read_scanlines(&cinfo, strip + rows, kStripRows - rows);
                if (read == 0) {
                    return CarrierError::Truncated;
                }
                rows += read;
            }
            orientation.Place(strip, first, rows, pixels);
        }
    }
    (void)jpeg_finish_decompress(&cinfo);
    return CarrierError::None;
}

} // namespace

// A read picture's coefficients: the library's object that holds them.
struct JpegStorage
{
    ReadContext context;
    bool created = false;
};

void JpegStorageRelease::operator()(JpegStorage* storage) const noexcept
{
    if (storage != nullptr && storage->created) {
        jpeg_destroy_decompress(&storage->context.cinfo);
    }
    delete storage;
}

namespace {

// The setjmp of a read. Everything the library changes lives in `storage`
// and `picture`, which belong to the caller: no object local to this frame
// is changed between setjmp and a jump back. A read of coefficients leaves
// the library's object alive in `storage` (its arrays are the picture's).
CarrierError ReadProtected(JpegStorage& storage, const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                           JpegPicture* picture, std::uint32_t width, std::uint32_t height,
                           const CJpegOrientation* orientation, std::uint8_t* pixels)
{
    ReadContext& context = storage.context;
    context.cinfo.err = jpeg_std_error(&context.error.pub);
    InstallErrorManager(context.error);
    if (setjmp(context.error.jump) != 0) {
        jpeg_destroy_decompress(&context.cinfo);
        storage.created = false;
        return context.error.reason;
    }
    jpeg_create_decompress(&context.cinfo);
    storage.created = true;
    PrepareRead(context, data, size, limits);
    context.recordScans = picture != nullptr;
    context.keepMarkers = picture != nullptr;
    const CarrierError result = picture != nullptr ? ReadCoefficientsBody(context, size, *picture)
                                                   : DecodePixelsBody(context, width, height, *orientation, pixels);
    if (result != CarrierError::None || picture == nullptr) {
        jpeg_destroy_decompress(&context.cinfo);
        storage.created = false;
    }
    return result;
}

} // namespace

CarrierError JpegLibReadCoefficients(const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                                     JpegPicture& picture)
{
    if (data == nullptr || size < 2) {
        return CarrierError::Truncated;
    }
    JpegPicture read;
    read.storage.reset(new (std::nothrow) JpegStorage);
    if (!read.storage) {
        return CarrierError::OutOfMemory;
    }
    const CarrierError result = ReadProtected(*read.storage, data, size, limits, &read, 0, 0, nullptr, nullptr);
    if (result != CarrierError::None) {
        return result;
    }
    // A file that does not split into pieces (bytes between its segments)
    // is still read; its save is then the library's file.
    auto layout = std::shared_ptr<JpegFileLayout>(new (std::nothrow) JpegFileLayout);
    if (!layout) {
        return CarrierError::OutOfMemory;
    }
    if (KeepJpegFileLayout(data, size, *layout)) {
        read.file = std::move(layout);
    }
    picture = std::move(read);
    return CarrierError::None;
}

CarrierError JpegLibDecodePixels(const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                                 std::uint32_t width, std::uint32_t height, std::uint16_t orientation,
                                 std::uint8_t* pixels)
{
    if (data == nullptr || size < 2 || pixels == nullptr) {
        return CarrierError::Truncated;
    }
    CJpegOrientation turn;
    if (!turn.Set(orientation, width, height)) {
        return CarrierError::TooLarge;
    }
    JpegStorage storage;
    return ReadProtected(storage, data, size, limits, nullptr, width, height, &turn, pixels);
}

namespace {

struct WriteContext
{
    ErrorManager error;
    jpeg_compress_struct cinfo;
    unsigned char* buffer; // the library's output, malloc'ed by it
    unsigned long bufferSize;
};

// The file's scans into `script` (room for picture.scans.size() + 4), and a
// DC scan for each component the file never coded: decoders take a frame
// with such a component (its coefficients are all zero), the encoder wants
// every component's DC sent. That scan carries no AC position further.
// Gives the number of scans.
std::size_t FillScript(const JpegPicture& picture, jpeg_scan_info* script)
{
    std::size_t n = 0;
    std::array<bool, 4> coded{};
    for (const JpegScan& scan : picture.scans) {
        jpeg_scan_info& out = script[n++];
        const int count = scan.componentCount < 4 ? scan.componentCount : 4;
        out.comps_in_scan = count;
        for (int c = 0; c < count; ++c) {
            const int index = scan.components[static_cast<std::size_t>(c)];
            out.component_index[c] = index;
            coded[static_cast<std::size_t>(index) % 4] = true;
        }
        out.Ss = scan.ss;
        out.Se = scan.se;
        out.Ah = scan.ah;
        out.Al = scan.al;
    }
    for (std::size_t c = 0; c < picture.components.size() && c < 4; ++c) {
        if (!coded[c]) {
            jpeg_scan_info& out = script[n++];
            out.comps_in_scan = 1;
            out.component_index[0] = static_cast<int>(c);
            out.Ss = out.Se = out.Ah = out.Al = 0;
        }
    }
    return n;
}

// A table given into the library's slot `slot`, allocated on first use.
void SetHuffmanTable(j_common_ptr common, JHUFF_TBL*& slot, const JpegHuffmanTable& table)
{
    if (slot == nullptr) {
        slot = jpeg_alloc_huff_table(common);
    }
    slot->bits[0] = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        slot->bits[i + 1] = table.counts[i];
    }
    std::memset(slot->huffval, 0, sizeof slot->huffval);
    const std::size_t count = table.symbols.size() < sizeof slot->huffval ? table.symbols.size() : sizeof slot->huffval;
    std::memcpy(slot->huffval, table.symbols.data(), count);
    slot->sent_table = FALSE;
}

CarrierError WriteBody(WriteContext& context, const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                       bool ownScans, const JpegEntropyCoding& coding)
{
    jpeg_compress_struct& cinfo = context.cinfo;
    auto* common = reinterpret_cast<j_common_ptr>(&cinfo);
    const bool gray = picture.color == JpegColor::Gray;
    const std::size_t count = picture.components.size();
    if (count != (gray ? 1U : 3U)) {
        return CarrierError::WriteFailed;
    }
    jpeg_mem_dest(&cinfo, &context.buffer, &context.bufferSize);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = static_cast<int>(count);
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, gray ? JCS_GRAYSCALE : JCS_YCbCr);
    for (std::size_t t = 0; t < 4; ++t) {
        if (!picture.quantTablePresent[t]) {
            continue;
        }
        if (cinfo.quant_tbl_ptrs[t] == nullptr) {
            cinfo.quant_tbl_ptrs[t] = jpeg_alloc_quant_table(common);
        }
        for (std::size_t k = 0; k < 64; ++k) {
            cinfo.quant_tbl_ptrs[t]->quantval[k] = picture.quantTables[t][k];
        }
        cinfo.quant_tbl_ptrs[t]->sent_table = FALSE;
    }
    jvirt_barray_ptr arrays[4] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const JpegComponent& component = picture.components[i];
        if (component.quantTable >= 4 || !picture.quantTablePresent[component.quantTable]) {
            return CarrierError::WriteFailed;
        }
        jpeg_component_info& info = cinfo.comp_info[i];
        info.component_id = component.id;
        info.h_samp_factor = component.hSampling;
        info.v_samp_factor = component.vSampling;
        info.quant_tbl_no = component.quantTable;
        if (coding.ownSelectors) {
            info.dc_tbl_no = coding.dcSlot[i] % 4;
            info.ac_tbl_no = coding.acSlot[i] % 4;
        }
        // Rounded up to whole MCUs: the library reads a component's blocks
        // by rows of sampling-factor blocks.
        const JDIMENSION columns = (component.widthInBlocks + component.hSampling - 1) / component.hSampling *
                                   static_cast<JDIMENSION>(component.hSampling);
        const JDIMENSION rows = (component.heightInBlocks + component.vSampling - 1) / component.vSampling *
                                static_cast<JDIMENSION>(component.vSampling);
        arrays[i] = cinfo.mem->request_virt_barray(common, JPOOL_IMAGE, TRUE, columns, rows, component.vSampling);
    }
    cinfo.optimize_coding = coding.ownTables ? FALSE : TRUE;
    if (coding.ownTables) {
        for (std::size_t t = 0; t < 4; ++t) {
            if (coding.dcPresent[t]) {
                SetHuffmanTable(common, cinfo.dc_huff_tbl_ptrs[t], coding.dc[t]);
            }
            if (coding.acPresent[t]) {
                SetHuffmanTable(common, cinfo.ac_huff_tbl_ptrs[t], coding.ac[t]);
            }
        }
    }
    cinfo.restart_interval = picture.restartInterval;
    cinfo.restart_in_rows = coding.restartRows;
    cinfo.write_JFIF_header = picture.jfif ? TRUE : FALSE;
    cinfo.density_unit = picture.densityUnit;
    cinfo.X_density = picture.xDensity;
    cinfo.Y_density = picture.yDensity;
    cinfo.write_Adobe_marker = FALSE;
    if (picture.progressive || picture.scans.size() > 1) {
        if (ownScans && !picture.scans.empty()) {
            auto* script = static_cast<jpeg_scan_info*>(
                cinfo.mem->alloc_small(common, JPOOL_PERMANENT, sizeof(jpeg_scan_info) * (picture.scans.size() + 4)));
            cinfo.scan_info = script;
            cinfo.num_scans = static_cast<int>(FillScript(picture, script));
        } else if (picture.progressive) {
            jpeg_simple_progression(&cinfo);
        }
    }
    jpeg_write_coefficients(&cinfo, arrays);
    for (std::size_t i = 0; i < count; ++i) {
        const JpegComponent& component = picture.components[i];
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * 64;
        for (JDIMENSION row = 0; row < component.heightInBlocks; ++row) {
            JBLOCKARRAY blocks = cinfo.mem->access_virt_barray(common, arrays[i], row, 1, TRUE);
            std::memcpy(blocks[0][0], component.Block(row, 0), rowValues * sizeof(JCOEF));
        }
    }
    for (const JpegMarker& marker : markers) {
        if (marker.data.size() > 65533) {
            return CarrierError::WriteFailed;
        }
        jpeg_write_marker(&cinfo, marker.code, marker.data.data(), static_cast<unsigned>(marker.data.size()));
    }
    jpeg_finish_compress(&cinfo);
    return CarrierError::None;
}

bool CopyOut(const unsigned char* buffer, unsigned long size, std::vector<std::uint8_t>& out) noexcept
{
    try {
        out.assign(buffer, buffer + size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The setjmp of a write, as ReadProtected: the library changes only the
// caller's `context`.
CarrierError WriteProtected(WriteContext& context, const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                            bool ownScans, const JpegEntropyCoding& coding)
{
    context.cinfo.err = jpeg_std_error(&context.error.pub);
    InstallErrorManager(context.error);
    if (setjmp(context.error.jump) != 0) {
        jpeg_destroy_compress(&context.cinfo);
        // A write fails only on what it was given, never on a file.
        return context.error.reason == CarrierError::OutOfMemory ? CarrierError::OutOfMemory
                                                                 : CarrierError::WriteFailed;
    }
    jpeg_create_compress(&context.cinfo);
    const CarrierError result = WriteBody(context, picture, markers, ownScans, coding);
    jpeg_destroy_compress(&context.cinfo);
    return result;
}

CarrierError WriteOnce(const JpegPicture& picture, const std::vector<JpegMarker>& markers, bool ownScans,
                       const JpegEntropyCoding& coding, std::vector<std::uint8_t>& out)
{
    WriteContext context;
    context.buffer = nullptr;
    context.bufferSize = 0;
    CarrierError result = WriteProtected(context, picture, markers, ownScans, coding);
    if (result == CarrierError::None && !CopyOut(context.buffer, context.bufferSize, out)) {
        result = CarrierError::OutOfMemory;
    }
    std::free(context.buffer);
    return result;
}

} // namespace

bool JpegLibScansWritable(const JpegPicture& picture)
{
    if (!picture.progressive || picture.scans.empty()) {
        return true;
    }
    // The encoder judges a scan script by the components' layout alone: one
    // MCU of zeros in that layout tells what the whole picture would meet.
    JpegPicture probe;
    probe.color = picture.color;
    probe.progressive = true;
    probe.quantTables = picture.quantTables;
    probe.quantTablePresent = picture.quantTablePresent;
    std::uint32_t maxH = 1;
    std::uint32_t maxV = 1;
    for (const JpegComponent& component : picture.components) {
        maxH = component.hSampling > maxH ? component.hSampling : maxH;
        maxV = component.vSampling > maxV ? component.vSampling : maxV;
    }
    probe.width = 8 * maxH;
    probe.height = 8 * maxV;
    static const std::int16_t kZeros[4 * 64] = {};
    try {
        probe.scans = picture.scans;
        for (const JpegComponent& component : picture.components) {
            JpegComponent zero;
            zero.id = component.id;
            zero.hSampling = component.hSampling;
            zero.vSampling = component.vSampling;
            zero.quantTable = component.quantTable;
            zero.widthInBlocks = component.hSampling;
            zero.heightInBlocks = component.vSampling;
            // Written from, never into.
            zero.rows.assign(zero.heightInBlocks, const_cast<std::int16_t*>(kZeros));
            probe.components.push_back(std::move(zero));
        }
        std::vector<std::uint8_t> out;
        return WriteOnce(probe, {}, true, JpegEntropyCoding{}, out) == CarrierError::None;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CarrierError JpegLibWriteCoefficients(const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                                      std::vector<std::uint8_t>& out)
{
    JpegEntropyCoding coding; // not from an empty brace list: clang-14 then leaves out the tables' constructors
    return JpegLibWriteCoefficients(picture, markers, out, coding);
}

CarrierError JpegLibWriteCoefficients(const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                                      std::vector<std::uint8_t>& out, const JpegEntropyCoding& coding)
{
    const CarrierError written = WriteOnce(picture, markers, true, coding, out);
    // A decoder takes scans the encoder refuses (point transforms past 10
    // bits, ...): such a picture gets the library's own progression, the
    // same coefficients under other scans. A stealth payload would not
    // survive that (JpegLibScansWritable tells beforehand).
    if (written == CarrierError::WriteFailed && (picture.progressive || picture.scans.size() > 1)) {
        return WriteOnce(picture, markers, false, coding, out);
    }
    return written;
}

} // namespace quillmere
