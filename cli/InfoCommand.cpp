#include "cli/InfoCommand.h"

#include "carrier/Carrier.h"
#include "carrier/picture/jpeg/JpegQuality.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/JsonWriter.h"

#include <ostream>

namespace quillmere {

namespace {

constexpr const char* kName = "info";

const char* FormatName(CarrierFormat format, bool upper)
{
    switch (format) {
    case CarrierFormat::Png:
        return upper ? "PNG" : "png";
    case CarrierFormat::Jpeg:
        return upper ? "JPEG" : "jpeg";
    case CarrierFormat::Bmp:
        break;
    }
    return upper ? "BMP" : "bmp";
}

void WriteJson(const CCarrier& carrier, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginObject();
    json.Key("format");
    json.String(FormatName(carrier.Format(), false));
    json.Key("alpha");
    json.Bool(carrier.HasAlpha());
    if (const JpegPicture* jpeg = carrier.Jpeg()) {
        json.Key("jpeg_quality");
        json.Int(EstimateJpegQuality(*jpeg));
        json.Key("progressive");
        json.Bool(jpeg->progressive);
    }
    json.Key("width");
    json.Int(carrier.Width());
    json.Key("height");
    json.Int(carrier.Height());
    json.Key("bits_per_pixel");
    json.UInt(carrier.FileBitCount());
    json.Key("buffer_size");
    json.UInt(carrier.BufferSize());
    json.Key("data_end");
    json.UInt(carrier.DataEnd());
    json.Key("item_count");
    json.UInt(carrier.ItemCount());
    json.Key("capacity");
    json.UInt(carrier.Capacity());
    json.Key("free");
    json.UInt(carrier.FreeBytes());
    json.Key("stealth_capacity");
    json.UInt(carrier.StealthCapacity());
    json.Key("digest_valid");
    json.Bool(carrier.DigestValid());
    json.Key("items");
    json.BeginArray();
    for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
        const HiddenItem& item = carrier.Item(i);
        json.BeginObject();
        json.Key("offset");
        json.UInt(item.m_nOffset);
        json.Key("size");
        json.UInt(carrier.ItemSize(i));
        json.Key("flags");
        json.UInt(item.m_nFlags);
        json.Key("time");
        json.UInt(item.m_tTime);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out << '\n';
}

void WritePlain(const CCarrier& carrier, std::ostream& out)
{
    out << "Format:         " << FormatName(carrier.Format(), true) << '\n'
        << "Width:          " << carrier.Width() << " pixels\n"
        << "Height:         " << carrier.Height() << " pixels\n"
        << "Bits per pixel: " << carrier.FileBitCount() << '\n';
    // Only a PNG can be transparent.
    if (carrier.Format() == CarrierFormat::Png) {
        out << "Alpha:          " << (carrier.HasAlpha() ? "yes" : "no") << '\n';
    }
    if (const JpegPicture* jpeg = carrier.Jpeg()) {
        out << "Quality:        " << EstimateJpegQuality(*jpeg) << " (estimated from the quantisation tables)\n"
            << "Progressive:    " << (jpeg->progressive ? "yes" : "no") << '\n';
    }
    out << "Capacity:       " << carrier.Capacity() << " bytes\n"
        << "Items:          " << carrier.ItemCount() << '\n'
        << "Used:           " << carrier.UsedBytes() << " bytes\n"
        << "Free:           " << carrier.FreeBytes() << " bytes\n"
        << "Stealth space:  " << carrier.StealthCapacity() << " bytes\n";
}

} // namespace

int RunInfoCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args, {{"--json", false}}, kName, parsed, io, status)) {
        return status;
    }
    const bool json = parsed.Has("--json");
    const std::vector<std::string>& paths = parsed.Positional();

    CCarrier carrier;
    status = CCliCarrier::Load(carrier, paths.front(), io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    if (json) {
        WriteJson(carrier, io.out);
    } else {
        WritePlain(carrier, io.out);
    }
    return CLI_EXIT_OK;
}

} // namespace quillmere
