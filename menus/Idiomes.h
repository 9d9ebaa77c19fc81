#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace tavolin::idiomes {

// One of the five languages and the other names it goes by. The folder families differ from
// one another and from the code (English help is "ajuda_ing" but its slide show "presentacio_ang").
struct Language
{
    QStringView code; // setting, language file, link-button rows
    QStringView consoleLabel; // item of the console's language lists
    QStringView flagHint; // hint of the background menu's flag
    QStringView helpFolder; // under "ajuda" and "ajudaconfiguracio"
    QStringView pictureFolder; // idle pictures
    QStringView slideShowFolder; // holds the idle slide show
};

// The code used when the settings name no language.
inline constexpr QStringView defaultCode = u"esp";

// The five languages in the order the program tests them: esp, ale, ang, fra, por.
std::span<const Language> languages();

// The language of `code`, compared exactly (case matters); nullptr for any other text.
const Language *language(QStringView code);
bool isKnownCode(QStringView code);

// The code of a console-list label, compared exactly; empty when the label is not one of the five.
QString codeOfConsoleLabel(QStringView label);

// controllerFolder + "/idiomes/" + code + ".ini"; empty for a code outside the five, so that
// every text read for it is empty.
QString languageFile(const QString &controllerFolder, const QString &code);

} // namespace tavolin::idiomes
