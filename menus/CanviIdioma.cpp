#include "menus/CanviIdioma.h"

#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"

#include <algorithm>

namespace tavolin {

void switchKioskLanguage(Terminal &terminal, const QString &code, const BackgroundMenuSwitchSteps &backgroundMenuSteps)
{
    // Written at once: a restart in between must come back in the chosen language.
    // A failed write is logged by the settings accessor; the language changes for this run anyway.
    std::ignore = terminal.settings().writeString(keys::settings, keys::idioma, code);
    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    if (bar) {
        bar->idiomaActual = code;
        // Only the caption: the bar's message texts follow at its next showing.
        const FormTexts &texts = formTexts(FormId::MenuPrincipal);
        const auto section = std::find_if(texts.sections.cbegin(), texts.sections.cend(), [](const SectionKeys &s) {
            return s.section == QLatin1String("menuprincipal");
        });
        if (section != texts.sections.cend()) {
            localise(bar, *section, LanguageTexts::forLanguage(terminal.controllerFolder(), code));
        }
        bar->fitStartButtonText();
    }
    // The background menu follows in the new language.
    if (backgroundMenuSteps) {
        backgroundMenuSteps(code);
    }
}

} // namespace tavolin
