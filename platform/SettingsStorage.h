#pragma once

#include <string>

#include "settings/SettingsFile.h"

namespace platform {

// Open: the document of the settings file at path; a missing file gives an empty document.
// Throws SettingsError(openErrorText(path)) when the file exists but cannot be read.
settings::TSettingsFile openSettings(const std::string& path);

// Save: writes the whole document to its path without ever leaving a half-written file in its
// place: a new file beside it is renamed over it. A symlink is written through, the old file's
// permission bits are kept, and a read-only file is not replaced. Throws SettingsError with
// createErrorText or writeErrorText; a write stopped by the file size limit is the write error
// (SIGXFSZ is held off while writing). Missing folders are not made: see ensureParentFolder.
void saveSettings(const settings::TSettingsFile& file);

// Creates the missing folders above path (mode 0700), so that the first save of the per-user
// file can succeed. Throws SettingsError(createErrorText(path)) when a folder cannot be made.
void ensureParentFolder(const std::string& path);

}  // namespace platform
