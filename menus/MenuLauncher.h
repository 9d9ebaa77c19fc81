#pragma once

#include <QString>

namespace tavolin {

struct Platform;

// Opens what the customer menus point at: pages in the browser of the platform file, programs
// and documents through the shell. What comes from the menu tables is only ever a page, a
// program or a document, never an option of another program: an address or a program that
// begins with "-" is refused (logged), and a program's own words stay separate arguments.
namespace menulauncher {

// The browser with `address` as its only argument, maximised. Nothing opens for an empty
// address or one that would read as an option.
bool openPage(Platform &platform, const QString &address);

// Starts a menu program in `workingFolder` (when empty, in `defaultFolder`). `program` is an
// existing path (a folder opens in the file manager, a document that is not executable in the
// editor command, an executable runs), or a program name with arguments split as a shell splits
// words, without a shell.
bool startProgram(
    Platform &platform, const QString &program, const QString &workingFolder, const QString &defaultFolder = {});

// A picture path from the menu tables: a relative one is taken from the controller's folder.
// Empty when the value is blank or names no existing file.
QString picturePath(const QString &controllerFolder, const QString &value);

} // namespace menulauncher

} // namespace tavolin
