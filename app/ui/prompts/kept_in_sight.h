#pragma once

class QWidget;

namespace tornel::ui {

// Keeps a prompt that waits for the user's answer within reach: a window
// manager may minimise any window through its frame's menu, where nothing
// would bring the prompt back and its asker would wait for ever. Minimised,
// the prompt is shown normally again at once, in front.
void keepInSight(QWidget& prompt);

}  // namespace tornel::ui
