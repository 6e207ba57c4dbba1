#pragma once

namespace skin {

// Gives the skinned controls what a screen reader speaks of them: image and form buttons
// a button's role with a name (their accessible name, the caption that names them, their
// text, else their tool tip) and their Alt-key; the image slider a slider's role and
// value, moved by the reader as by the keys; a value label the name of the caption that
// names it (its buddy) and its text as value. Installed once, by the application as it
// starts (and by the tests of windows), before any window is shown.
void InstallAccessibleControls();

}  // namespace skin
