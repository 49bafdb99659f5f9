#pragma once

class QWidget;

namespace quillmere {

// Places a top-level window so that its whole frame, title bar included, lies
// within the available area of its screen (without panels and docks): centred
// there, shrunk first where it is resizable and larger than the area. Called
// before the window shows, with the frame estimated, and once more after, when
// the window system has told the frame's real size.
void PlaceOnScreen(QWidget& window);

} // namespace quillmere
