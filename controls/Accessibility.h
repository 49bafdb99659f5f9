#pragma once

namespace quillmere {

// Makes the custom-painted controls (navigation bar, banner, web address)
// known to screen readers through Qt's accessibility interfaces. Safe to call
// more than once; each control calls it when it is built.
void InstallAccessibility();

} // namespace quillmere
