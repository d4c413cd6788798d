#pragma once

class QWidget;

namespace maintix {

// Gives every control under `root` that has no accessible name one: its visible label (text,
// title or the label that names it), else its name in the window's layout.
void nameControls(QWidget* root);

}  // namespace maintix
