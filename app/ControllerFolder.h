#pragma once

#include "common/Result.h"

#include <QString>

namespace tavolin {

// The controller's folder: where the kiosk finds its settings, databases, language files and
// pictures, and writes what it keeps. Normally the program's own folder. A packaged program's
// folder belongs to root and the package manager; its platform file then names a data folder
// ([install] datafolder) owned by the kiosk's user, and that folder becomes the controller's
// folder, prepared from the program's folder on every start.
QString controllerFolderFor(const QString &programFolder);

// Prepares `dataFolder` from `programFolder`, adding only what is missing:
// - what the kiosk writes (the settings file, the databases, the updater's files) is copied,
//   and never overwritten afterwards: it is the terminal's own state;
// - everything else (language files, pictures, sounds, help, the platform file, the updater's
//   program) is a symbolic link into the program's folder, so a new package version brings
//   new content without touching the terminal's state.
// An existing entry is left alone, whatever it is: an operator may have replaced a link on
// purpose.
Status prepareDataFolder(const QString &programFolder, const QString &dataFolder);

} // namespace tavolin
