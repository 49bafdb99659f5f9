#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: lintian, the
# AppStream and desktop-entry validators, the manual pages' formatting, that
# the manual pages and the shell completion know every command and option of
# the program's own help, and the installed programs themselves, unpacked into
# a throw-away root: quillmere-cli through a hide / list / extract / convert round trip,
# quillmere until its window shows on a virtual X display.
#   scripts/package-check.sh [PACKAGE.deb]   (default: the one in build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 # one sort order for the comparisons below

deb=${1:-}
if [ -z "$deb" ]; then
    debs=(build-package/quillmere_*.deb)
    deb=${debs[0]}
fi
[ -f "$deb" ] || {
    echo "package-check: no package at $deb (run scripts/package.sh first)" >&2
    exit 1
}

work=$(mktemp -d /tmp/quillmere-package-check.XXXXXX)
gui_pid=
xvfb_pid=
cleanup()
{
    set +e
    for pid in $gui_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "package-check: FAILED: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

root=$work/root
dpkg -x "$deb" "$root"
share=$root/usr/share
cli=$root/usr/bin/quillmere-cli
gui=$root/usr/bin/quillmere
version=$(dpkg-deb -f "$deb" Version)

step "lintian"
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports problems"

step "contents"
expected=(
    usr/bin/quillmere usr/bin/quillmere-cli
    usr/share/man/man1/quillmere.1.gz usr/share/man/man1/quillmere-cli.1.gz
    usr/share/bash-completion/completions/quillmere-cli
    usr/share/applications/quillmere.desktop
    usr/share/metainfo/org.example.quillmere.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/quillmere.svg
    usr/share/doc/quillmere/copyright usr/share/doc/quillmere/changelog.gz
    usr/share/doc/quillmere/SECURITY.md usr/share/doc/quillmere/FORMAT.md
)
for size in 16 22 24 32 48 64 128 256; do
    png=usr/share/icons/hicolor/${size}x${size}/apps/quillmere.png
    expected+=("$png")
    [ -f "$root/$png" ] || fail "missing $png"
    file -b "$root/$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size x $size PNG"
done
for path in "${expected[@]}"; do
    [ -f "$root/$path" ] || fail "missing $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-translations-l10n ] ||
    fail "Recommends is not qt6-translations-l10n: $(dpkg-deb -f "$deb" Recommends)"
for library in libc6 libqt6widgets6 libqt6svg6 libssl3 zlib1g libspng0 libsodium23; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

step "one version everywhere ($version)"
[ "$("$cli" --version)" = "quillmere-cli $version" ] || fail "quillmere-cli --version: $("$cli" --version)"
# --version and --help are answered without any display.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --version)" = "quillmere $version" ] ||
    fail "quillmere --version without a display"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --help | grep -q "^usage: quillmere" ||
    fail "quillmere --help without a display"
zcat "$share/doc/quillmere/changelog.gz" | head -n 1 | grep -qF "quillmere ($version)" || fail "changelog version"
grep -qF "<release version=\"$version\"" "$share/metainfo/org.example.quillmere.metainfo.xml" ||
    fail "metainfo release version"
for page in quillmere quillmere-cli; do
    zcat "$share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Quillmere $version\"" || fail "$page(1) version"
done

step "appstreamcli validate and validate-tree, desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.example.quillmere.metainfo.xml" ||
    fail "appstreamcli validate"
# The metadata together with the desktop entry and icons it names.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
desktop-file-validate "$share/applications/quillmere.desktop" || fail "desktop-file-validate"

step "manual pages"
for page in quillmere quillmere-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page(1): $warnings"
    LC_ALL=C MANWIDTH=1000 man -l "$share/man/man1/$page.1.gz" 2>/dev/null >"$work/$page.txt"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES SECURITY "SEE ALSO"; do
        grep -q "^$section\$" "$work/$page.txt" || fail "$page(1) has no section $section"
    done
done
grep -qF -- "--version" "$work/quillmere.txt" && grep -qF -- "--help" "$work/quillmere.txt" ||
    fail "quillmere(1) does not describe --help and --version"
for page in quillmere quillmere-cli; do
    grep -qF "/usr/share/doc/quillmere/SECURITY.md" "$work/$page.txt" || fail "$page(1) does not point at SECURITY.md"
done

# The commands of `quillmere-cli --help`, and the options of one command's
# --help ("NAME" or "NAME VALUE" per option; --help itself left out).
help_commands() { "$cli" --help | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort; }
help_options()
{
    "$cli" "$1" --help | sed -n '/^options:/,$p' | grep -E '^  -' |
        sed -E 's/^  (-[a-z], )?(-[-a-z]+)( [A-Z][A-Za-z.]*)?  .*/\2\3/' | grep -v '^--help$'
}
commands=$(help_commands)
[ -n "$commands" ] || fail "quillmere-cli --help lists no commands"
for command in $commands; do
    while read -r option value; do
        grep -qF -- "$option" "$work/quillmere-cli.txt" || fail "quillmere-cli(1) does not describe $command $option"
    done < <(help_options "$command")
    grep -qE "^ +$command " "$work/quillmere-cli.txt" || fail "quillmere-cli(1) does not describe $command"
done
for status in 0 1 2 3 4 5 6; do
    grep -qE "^ +$status\$" "$work/quillmere-cli.txt" || fail "quillmere-cli(1) lacks exit status $status"
done

step "bash completion"
completion=$share/bash-completion/completions/quillmere-cli
bash -n "$completion" || fail "completion syntax"
# Runs bash code ($1, with the further arguments as its own) once the
# completion is loaded the way bash-completion loads it: on demand, sourced
# inside one of its functions.
with_completion()
{
    bash -c 'source /usr/share/bash-completion/bash_completion
             BASH_COMPLETION_USER_DIR=$1 __load_completion quillmere-cli || exit 1
             [ "$(complete -p quillmere-cli)" = "complete -F _quillmere_cli quillmere-cli" ] || exit 1
             code=$2
             shift 2
             eval "$code"' _ "$share/bash-completion" "$@"
}
# complete_words WORDS...: what the completion offers for the last word, one per line, sorted.
complete_words()
{
    with_completion 'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillmere_cli
                     [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' "$@" | sort
}
with_completion true || fail "bash-completion does not load the completion for quillmere-cli"
[ "$(complete_words quillmere-cli "" | grep -v '^--')" = "$commands" ] || fail "completion commands differ from --help"
for command in $commands; do
    from_help=$(help_options "$command" | cut -d' ' -f1 | sort)
    offered=$(complete_words quillmere-cli "$command" CARRIER.bmp - | grep -v '^--help$')
    [ "$offered" = "$from_help" ] || fail "completion options of $command differ from its --help: $offered"
    # An option that takes a value has a kind of value in the completion's table.
    while read -r option value; do
        kind=$(with_completion 'echo "${_quillmere_cli_values[$1:$2]:-${_quillmere_cli_values[$2]:-}}"' \
            "$command" "$option")
        if [ -n "$value" ] && [ -z "$kind" ]; then fail "completion: no value kind for $command $option"; fi
        if [ -z "$value" ] && [ -n "$kind" ]; then fail "completion: $command $option takes no value"; fi
    done < <(help_options "$command")
done
mkdir -p "$work/files/folder"
touch "$work/files/a.bmp" "$work/files/B.BMP" "$work/files/c.png" "$work/files/D.PNG" "$work/files/note.txt"
(
    cd "$work/files"
    [ "$(complete_words quillmere-cli info "" | tr '\n' ' ')" = "B.BMP D.PNG a.bmp c.png folder " ] ||
        fail "carrier completion: $(complete_words quillmere-cli info "")"
    [ "$(complete_words quillmere-cli convert a.bmp -o "" | tr '\n' ' ')" = "B.BMP D.PNG a.bmp c.png folder " ] ||
        fail "carrier completion after convert -o"
    [ "$(complete_words quillmere-cli hide a.bmp --text-file "" | tr '\n' ' ')" = "B.BMP D.PNG a.bmp c.png folder note.txt " ] ||
        fail "file completion after --text-file"
    [ -z "$(complete_words quillmere-cli extract a.bmp --item "")" ] || fail "completion after --item"
)

step "quillmere-cli round trip"
mkdir -p "$work/trip/out"
cd "$work/trip"
# A 96 x 64 24-bit picture (about 4.6 KB of hidden space) with varied pixels.
python3 - <<'EOF'
import struct
w, h = 96, 64
row = (w * 3 + 3) & ~3
pixels = bytearray()
for y in range(h):
    line = bytearray((x * 7 + y * 13 + c * 50) & 0xFF for x in range(w) for c in range(3))
    pixels += line + bytes(row - len(line))
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open("carrier.bmp", "wb").write(header + info + pixels)
EOF
printf 'tulip\n' >pw.txt
printf 'Meet me at the usual place at nine.\n' >note.txt
head -c 2000 /dev/urandom >report.bin
"$cli" info carrier.bmp | grep -q "^Items: *0$" || fail "info on a fresh carrier"
"$cli" hide carrier.bmp -o hidden.bmp --message Friday --text-file note.txt --password-file pw.txt ||
    fail "hide --message"
QUILLMERE_PASSWORD=tulip "$cli" hide hidden.bmp -o hidden.bmp --file report.bin || fail "hide --file"
printf 'rose\n' | "$cli" hide hidden.bmp -o hidden.bmp --message Other --text elsewhere --password-file - ||
    fail "hide under a second password"
"$cli" list hidden.bmp --password-file pw.txt >list.txt || fail "list"
[ "$(wc -l <list.txt)" -eq 3 ] && grep -qE '^ +0 .* Message +classic +36 +Friday$' list.txt &&
    grep -qE '^ +1 .* File +classic +2000 +report.bin$' list.txt || fail "list shows: $(cat list.txt)"
"$cli" extract hidden.bmp --item 0 --password-file pw.txt >message.txt || fail "extract the message"
cmp -s message.txt note.txt || fail "the extracted message differs"
(cd out && "$cli" extract ../hidden.bmp --item 1 --password-file ../pw.txt) || fail "extract the file"
cmp -s out/report.bin report.bin || fail "the extracted file differs"
status=0
"$cli" extract hidden.bmp --item 2 --password-file pw.txt >/dev/null 2>&1 || status=$?
[ "$status" -eq 4 ] || fail "an item of another password: status $status, not 4"
# The same carrier as PNG (libspng from the package's dependencies) and back.
"$cli" convert hidden.bmp -o hidden.png || fail "convert to PNG"
"$cli" info hidden.png | grep -q "^Format: *PNG$" || fail "info on the PNG carrier"
"$cli" list hidden.png --password-file pw.txt >list-png.txt && cmp -s list.txt list-png.txt ||
    fail "the PNG carrier lists: $(cat list-png.txt)"
"$cli" convert hidden.png -o back.bmp && cmp -s hidden.bmp back.bmp || fail "BMP -> PNG -> BMP changed the file"
# The file sealed under a passphrase longer than a classic password: it moves to the end.
printf 'a passphrase longer than fifteen bytes\n' >long.txt
"$cli" seal hidden.bmp --item 1 -o hidden.bmp --password-file pw.txt --new-password-file long.txt >/dev/null ||
    fail "seal"
"$cli" list hidden.bmp --password-file long.txt | grep -qE '^ +2 .* File +sealed +2000 +report.bin$' ||
    fail "list the sealed item"
rm out/report.bin
(cd out && "$cli" extract ../hidden.bmp --item 2 --password-file ../long.txt) || fail "extract the sealed item"
cmp -s out/report.bin report.bin || fail "the extracted sealed file differs"
cd - >/dev/null

step "quillmere shows its window"
# A virtual X server of its own (the display number it picks is written to fd 3).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n 1 "$work/display")
XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work} "$gui" >"$work/gui.log" 2>&1 &
gui_pid=$!
window=
for _ in $(seq 300); do
    kill -0 "$gui_pid" 2>/dev/null || fail "quillmere ended early: $(cat "$work/gui.log")"
    # The program's top-level windows (title "Quillmere", class "quillmere"); Qt
    # also makes an unmapped one of the same name, so only a viewable one counts.
    for candidate in $(xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "Quillmere": ("quillmere" .*/\1/p'); do
        if xwininfo -id "$candidate" | grep -q "Map State: IsViewable"; then
            window=$candidate
        fi
    done
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window \"Quillmere\" was shown within 30 s: $(cat "$work/gui.log")"
geometry=$(xwininfo -id "$window" | sed -n 's/^ *-geometry //p')
# The window is painted, not an empty frame: its picture holds the navigation
# bar's icons and text, so many colours.
sleep 1
import -window "$window" "$work/window.png" || fail "cannot capture the window"
colours=$(identify -format '%k' "$work/window.png")
[ "$colours" -ge 16 ] || fail "the window shows only $colours colours"
echo "   window $window, $geometry, $colours colours"
kill "$gui_pid"
wait "$gui_pid" 2>/dev/null || true
gui_pid=

echo "package-check: all checks passed"
