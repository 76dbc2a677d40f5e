#pragma once

#include <Qt>

namespace tornel::ui {

// The frame of a window of fixed size: its title and a close button, and
// none of the minimise and maximise buttons that would do nothing for it.
inline constexpr Qt::WindowFlags kFixedFrameHints =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace tornel::ui
