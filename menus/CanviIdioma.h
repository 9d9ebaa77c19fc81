#pragma once

#include <QString>

#include <functional>

namespace tavolin {

class Terminal;

// The background menu's own part of a switch: its three price texts and five lines, then its
// link-button group captions and group 1's links, in the new language. It takes the new code.
using BackgroundMenuSwitchSteps = std::function<void(const QString &code)>;

// Switches the kiosk's language (the background menu's flags): writes the setting at once, sets
// idiomaActual, re-reads the bar's start button and runs the background menu's steps. Every other
// form takes the new language at its next localisation.
void switchKioskLanguage(
    Terminal &terminal, const QString &code, const BackgroundMenuSwitchSteps &backgroundMenuSteps = {});

} // namespace tavolin
