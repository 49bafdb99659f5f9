// The commands of quillmere-cli, in one table: a new command is one row here
// and one file with its Run function. The texts are what the overview and
// COMMAND --help print; the manual page and the shell completion follow them
// (scripts/package-check.sh checks that they agree).
#include "cli/AnalyseCommand.h"
#include "cli/CliApp.h"
#include "cli/ConvertCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/HideCommand.h"
#include "cli/InfoCommand.h"
#include "cli/ListCommand.h"
#include "cli/RemoveCommand.h"
#include "cli/SealCommand.h"

namespace quillmere {

const std::vector<CliCommand>& CliCommands()
{
    static const std::vector<CliCommand> kCommands = {
        {"analyse", "PICTURE [--json]", "show what an examiner would find in the picture",
         "Shows what someone examining the picture would find. Certain: whether it is a Quillmere\n"
         "carrier (its digest matches), its items, how many are sealed and the bytes they use.\n"
         "Blind: RS and sample-pair analysis of the lowest and the second bit plane and the\n"
         "chi-square attack on pairs and groups of four values, per colour channel and over the\n"
         "picture, and an estimate of the share of its colour bytes that hold hidden data, from\n"
         "those tests alone. Then a verdict in plain words. Needs no password; pictures of fewer\n"
         "than 4096 pixels are too small for the blind tests. For a JPEG the format's findings\n"
         "do not apply, and the blind tests see its decoded pixels, which tell nothing about\n"
         "stealth items in its coefficients.\n",
         "  --json                one JSON object with every figure, the tests also over the first\n"
         "                        1 ... 100 % of the picture in embedding order\n",
         false, &RunAnalyseCommand},
        {"convert", "CARRIER -o OUT [--strip-location]",
         "write the carrier as PNG or BMP, items and all, or a JPEG as JPEG",
         "Writes the carrier unchanged, items and all, to OUT: as PNG when OUT's name ends in .png\n"
         "(in any case), as JPEG for .jpg or .jpeg, else as a 24-bit BMP. Needs no password. A\n"
         "transparent PNG written as BMP loses its transparency (a warning says so). A JPEG written\n"
         "as JPEG is its file again: its coefficients exactly, every marker segment (metadata\n"
         "included: it is kept by default, since changed metadata is a fingerprint) and data after\n"
         "the picture in place, its scans, restart markers and Huffman tables as they were. A photo\n"
         "that records where it was taken is pointed out on standard error. A JPEG written as PNG\n"
         "or BMP gives its decoded pixels, upright by its orientation tag. A BMP or PNG is not\n"
         "written as JPEG, which would change its pixels.\n",
         "  -o OUT                where to write it (required; may be CARRIER itself)\n"
         "  --strip-location      a JPEG written as JPEG loses its GPS location (nothing else;\n"
         "                        an observer may notice that it was removed)\n",
         false, &RunConvertCommand},
        {"extract", "CARRIER --item N [-o PATH] [--force] [--password-file FILE]",
         "write an unlocked item's message or file out",
         "Writes an item unlocked by the password out: a message's text to standard output, a file\n"
         "under the last part of its stored name into the current folder. An existing file is\n"
         "replaced only with --force; a file is written whole or not at all.\n",
         "  --item N              the item's directory index, as list shows it (required)\n"
         "  -o PATH               write to PATH instead ('-': standard output)\n"
         "  --force               replace PATH when it exists\n",
         true, &RunExtractCommand},
        {"hide",
         "CARRIER -o OUT (--message SUBJECT [--text TEXT | --text-file FILE] | --file PATH) "
         "[--seal | --stealth [--payload-limit BITS]] [--strip-location] [--password-file FILE]",
         "hide a message or a file under a password",
         "Hides a message (a subject and a text) or a whole file under a password and saves the\n"
         "carrier to OUT (PNG when its name ends in .png, else a 24-bit BMP), which may be the\n"
         "carrier itself. A JPEG carrier gives its decoded pixels, turned upright as its orientation\n"
         "tag says, and OUT must be a PNG or BMP: a JPEG would change the pixels that hold the item.\n"
         "Such a PNG was a JPEG, which careful observers can tell from its pixels. A file's name is\n"
         "stored as its title. Asked on the terminal, the password is asked twice. With --seal the\n"
         "item is sealed: its key is derived with Argon2id and everything but its size stays secret,\n"
         "its password has 8 to 255 bytes (a shorter one falls to a handful of guesses; a classic\n"
         "item's has 1 to 15), and older versions cannot read it.\n"
         "With --stealth the item joins the picture's stealth payload under the password: spread\n"
         "over the whole picture by small changes where it is busiest, with no mark or field that\n"
         "reads as a payload without the password (8 to 255 bytes). Refused in a picture that holds\n"
         "classic or sealed items. The payload is kept to 0.1 bits per colour byte, where the\n"
         "project's own detector measured near chance (info shows the room; detectors stronger than\n"
         "ours may see more: the manual says how it was measured). In a JPEG carrier stealth items\n"
         "live in its coefficients instead of its pixels, OUT must be a JPEG (PNG and BMP would lose\n"
         "them), and the limit counts bits per non-zero AC coefficient (0.1 by default); OUT is the\n"
         "carrier's file again but for the coded data, its metadata kept. A picture\n"
         "with fully transparent pixels, which carry nothing, keeps stealth items only as PNG: a BMP\n"
         "would count those pixels, and the items would not open; OUT must be a PNG. The program\n"
         "knows only the payload its password opens: hiding under a new password, or adding classic\n"
         "or sealed items, replaces any stealth payload hidden under another password, which then\n"
         "finds nothing (at most a damaged payload). A classic or sealed item under the password of\n"
         "the picture's stealth payload would destroy it: refused, nothing written.\n",
         "  -o OUT                where to save the carrier (required)\n"
         "  --message SUBJECT     hide a message with this subject (1 to 255 bytes)\n"
         "  --text TEXT           the message's text (empty without it)\n"
         "  --text-file FILE      read the message's text from FILE ('-': standard input)\n"
         "  --file PATH           hide this file\n"
         "  --seal                seal the item (strong protection, see above)\n"
         "  --stealth             hide the item as a stealth item (see above)\n"
         "  --payload-limit BITS  allow up to BITS bits per colour byte (per non-zero AC coefficient\n"
         "                        in a JPEG; above 0, at most 1) for the stealth payload; above the\n"
         "                        default a warning says it is easier to detect\n"
         "  --strip-location      a JPEG saved as JPEG loses its GPS location (nothing else)\n",
         true, &RunHideCommand},
        {"info", "CARRIER [--json]", "show the picture's format, size, capacity and the space its items use",
         "Shows the picture's format (BMP, PNG or JPEG; for a PNG whether it is transparent, for a\n"
         "JPEG its quality estimated from its quantisation tables and whether it is progressive),\n"
         "its size, its bits per pixel, how many bytes it can hide, how many items it holds, the\n"
         "space they use, and the bytes of titles and contents a stealth payload can take at the\n"
         "default limit (0 when it holds classic or sealed items). Needs no password.\n",
         "  --json                one JSON object instead of the table\n", false, &RunInfoCommand},
        {"list", "CARRIER [--json] [--password-file FILE]", "list the items hidden under a password",
         "Lists the items hidden under the password: index, date, kind, protection (classic, sealed\n"
         "or stealth), length and title. Items of other passwords stay invisible; a password that\n"
         "opens nothing lists nothing.\n",
         "  --json                one JSON object with an \"items\" array instead of the table\n", true,
         &RunListCommand},
        {"remove", "CARRIER --item N -o OUT [--strip-location] [--password-file FILE]",
         "remove an unlocked item and save the carrier",
         "Removes an item unlocked by the password; the items behind it move up to close the gap\n"
         "(stealth items: the rest of the payload is hidden again, at the limit it needs; without\n"
         "any, none is left; when the rest cannot be hidden again nothing is written, exit status 3).\n"
         "Saves the carrier to OUT (PNG when its name ends in .png, else a 24-bit BMP; a JPEG's\n"
         "stealth items to a JPEG only), which may be the carrier itself.\n",
         "  --item N              the item's directory index, as list shows it (required)\n"
         "  -o OUT                where to save the carrier (required)\n"
         "  --strip-location      a JPEG saved as JPEG loses its GPS location (nothing else)\n",
         true, &RunRemoveCommand},
        {"seal", "CARRIER --item N -o OUT [--new-password-file FILE] [--password-file FILE]",
         "replace an unlocked classic item by a sealed one under a new password and save the carrier",
         "Replaces a classic item unlocked by the password by a sealed item with the same title,\n"
         "date and content under a new password, which moves to the end of the item area; nothing of\n"
         "the classic item stays behind. Saves the carrier to OUT (PNG when its name ends in .png,\n"
         "else a 24-bit BMP), which may be the carrier itself, and says the sealed item's new index.\n"
         "The new password must differ from the item's own: a classic item's password is read back\n"
         "from its verifier in microseconds, from this carrier or any copy saved before, so under\n"
         "the old password the sealed item would be no safer. It is the first line of\n"
         "--new-password-file, else asked twice on the terminal, and has 8 to 255 bytes: a shorter\n"
         "one falls to a handful of guesses.\n",
         "  --item N              the classic item's directory index, as list shows it (required)\n"
         "  -o OUT                where to save the carrier (required)\n"
         "  --new-password-file FILE  the new password: the first line of FILE ('-': standard input),\n"
         "                        8 to 255 bytes\n",
         true, &RunSealCommand},
    };
    return kCommands;
}

} // namespace quillmere
