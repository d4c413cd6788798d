#pragma once

namespace maintix {

// Installs the language of "LCID" for this run: the window's and the core's texts in English
// from the program's Linguist file for 1033; French, the language they are written in,
// otherwise. Qt's own texts (dialog buttons) follow.
void installTranslations(int lcid);

}  // namespace maintix
