#pragma once

// Puts Qt's own Simplified Chinese texts into the program, so the toolkit's standard dialogs,
// buttons and context menus read like the rest of the interface. Needs the application object;
// installs the translation once, later calls change nothing. False when it could not be read.
bool installToolkitTranslation();
