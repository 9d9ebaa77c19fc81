#include "menus/Idiomes.h"

#include <array>

namespace tavolin::idiomes {

namespace {

// "Portuges" is the flag hint as delivered, without the u.
constexpr std::array<Language, 5> table{{
    {u"esp", u"Español", u"Español", u"ajuda_esp", u"presentacio_esp", u"presentacio_esp"},
    {u"ale", u"Aleman", u"Aleman", u"ajuda_ale", u"presentacio_ale", u"presentacio_ale"},
    {u"ang", u"Ingles", u"Ingles", u"ajuda_ing", u"presentacio_ing", u"presentacio_ang"},
    {u"fra", u"Frances", u"Frances", u"ajuda_fr", u"presentacio_fr", u"presentacio_fra"},
    {u"por", u"Portugues", u"Portuges", u"ajuda_por", u"presentacio_por", u"presentacio_por"},
}};

} // namespace

std::span<const Language> languages()
{
    return table;
}

const Language *language(QStringView code)
{
    for (const Language &l : table) {
        if (l.code == code) {
            return &l;
        }
    }
    return nullptr;
}

bool isKnownCode(QStringView code)
{
    return language(code) != nullptr;
}

QString codeOfConsoleLabel(QStringView label)
{
    for (const Language &l : table) {
        if (l.consoleLabel == label) {
            return l.code.toString();
        }
    }
    return {};
}

QString languageFile(const QString &controllerFolder, const QString &code)
{
    if (!isKnownCode(code)) {
        return {};
    }
    return controllerFolder + u"/idiomes/" + code + u".ini";
}

} // namespace tavolin::idiomes
