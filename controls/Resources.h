#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QUrl>

namespace quillmere {

// The program's pictures live in a resource file compiled into a static
// library; the linker drops it unless someone asks for it explicitly.
void InitResources();

// Renders a vector resource (":/nav/open.svg") at width x height device-independent
// pixels, sharp at the device pixel ratio (0: the highest of the screens).
QPixmap RenderResource(const QString& path, int width, int height, qreal devicePixelRatio = 0);

// Cursor resource 130: the pointing hand, hot spot at the fingertip (6, 0).
QCursor HandCursor();

// The maker's web site: the Help page shows this address, and its banner and
// address open https:// and the address.
inline constexpr char QUILLMERE_WEB_SITE[] = "quillmere.example.org";

// The site's address as the browser gets it.
QUrl WebSiteUrl();

// Asks the desktop to open the maker's web site in the default browser.
void OpenWebSite();

} // namespace quillmere
