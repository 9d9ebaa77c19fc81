#pragma once

#include "menus/Localitzacio.h"

class QWidget;

namespace tavolin {

// Gives a form the texts its declaration names. Every caption is overwritten, with the empty
// text when the file, section or key is missing: design-time captions are placeholders.
// A key naming a control the form does not have is skipped (logged at debug level).
// Returns the texts of the Target::Text keys, by key, for the form to keep.
LocalisedTexts localise(QWidget *form, const FormTexts &texts, const LanguageTexts &language);

// One section only; used where a single caption must follow a language switch at once.
LocalisedTexts localise(QWidget *form, const SectionKeys &section, const LanguageTexts &language);

// Opens the language file of `code` once and localises the form from it.
LocalisedTexts localise(QWidget *form, const FormTexts &texts, const QString &controllerFolder, const QString &code);

} // namespace tavolin
