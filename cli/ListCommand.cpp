#include "cli/ListCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/JsonWriter.h"
#include "cli/Utf8Text.h"

#include <cstdio>
#include <ctime>
#include <ostream>

namespace quillmere {

namespace {

constexpr const char* kName = "list";

struct ListedItem
{
    std::uint32_t index;
    std::string title;
    const char* kind;
    const char* protection; // "classic" or "sealed"
    std::uint32_t time;
    std::string date;
    std::uint32_t length;
};

// The date in local time, as the item grid shows it.
std::string DateText(std::uint32_t seconds)
{
    tzset(); // the zone of the environment, as the user expects to read it
    const std::time_t time = seconds;
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&time, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
        return "?";
    }
    return text;
}

void WriteJson(const std::vector<ListedItem>& items, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginObject();
    json.Key("items");
    json.BeginArray();
    for (const ListedItem& item : items) {
        json.BeginObject();
        json.Key("index");
        json.UInt(item.index);
        json.Key("title");
        json.String(item.title);
        json.Key("kind");
        json.String(item.kind);
        json.Key("protection");
        json.String(item.protection);
        json.Key("time");
        json.UInt(item.time);
        json.Key("date");
        json.String(item.date);
        json.Key("length");
        json.UInt(item.length);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out << '\n';
}

const char* ProtectionName(ItemProtection protection)
{
    switch (protection) {
    case ItemProtection::Sealed:
        return "sealed";
    case ItemProtection::Stealth:
        return "stealth";
    case ItemProtection::Classic:
        break;
    }
    return "classic";
}

void WritePlain(const std::vector<ListedItem>& items, std::ostream& out)
{
    if (items.empty()) {
        return;
    }
    out << "Index  Date        Kind     Protection      Length  Title\n";
    for (const ListedItem& item : items) {
        char row[80];
        std::snprintf(row, sizeof row, "%5u  %-10s  %-7s  %-10s  %10u  ", static_cast<unsigned>(item.index),
                      item.date.c_str(), item.kind, item.protection, static_cast<unsigned>(item.length));
        out << row << PrintableText(item.title) << '\n';
    }
}

} // namespace

int RunListCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args, {{"--json", false}, {"--password-file", true}}, kName, parsed, io, status)) {
        return status;
    }

    CCarrier carrier;
    status = CCliCarrier::LoadAndUnlock(carrier, parsed, kName, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }

    std::vector<ListedItem> items;
    for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
        const HiddenItem& item = carrier.Item(i);
        if (!item.m_bUnlocked) {
            continue;
        }
        const bool message = (item.m_nFlags & ITEM_KIND_MASK) == ITEM_KIND_MESSAGE;
        items.push_back({i, item.m_strTitle, message ? "Message" : "File", ProtectionName(item.m_protection),
                         item.m_tTime, DateText(item.m_tTime), carrier.ContentLength(i)});
    }
    if (parsed.Has("--json")) {
        WriteJson(items, io.out);
    } else {
        WritePlain(items, io.out);
    }
    return CLI_EXIT_OK;
}

} // namespace quillmere
