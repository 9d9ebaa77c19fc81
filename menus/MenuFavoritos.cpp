#include "menus/MenuFavoritos.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "menus/MenuLauncher.h"
#include "menus/MenuLayout.h"
#include "platform/Platform.h"

namespace tavolin {

TfrmMenuFavoritos::TfrmMenuFavoritos(Terminal &terminal)
    : MenuPopup(terminal, QStringLiteral("frmMenuFavoritos"))
{ }

void TfrmMenuFavoritos::localiseTexts()
{
    m_messages =
        localise(this, formTexts(FormId::MenuFavoritos), m_terminal.controllerFolder(), m_terminal.idiomaActual());
}

void TfrmMenuFavoritos::FormCreate()
{
    localiseTexts();
    connectDatabase(QStringLiteral("mf_2"));
    const QList<Entry> entries =
        readEntries(QStringLiteral("SELECT * FROM FavoritosMenu ORDER BY rowid"), QStringLiteral("NomPagina"),
            QStringLiteral("Ruta"), {}, QStringLiteral("botons/botonsFavoritos/Favoritos.bmp"));
    const menulayout::PopupLayout layout = menulayout::favourites(int(entries.size()));
    makeButtons(entries, layout.buttons);
    setFixedSize(layout.size);
}

int TfrmMenuFavoritos::componentCount() const
{
    return menulayout::favouritesComponents(int(entries().size()));
}

void TfrmMenuFavoritos::showEvent(QShowEvent *event)
{
    MenuPopup::showEvent(event);
    localiseTexts();
    if (WindowSystem *windows = m_terminal.platform().windows.get()) {
        // Only a hint to the panel; the kiosk has none.
        std::ignore = windows->hideFromTaskbar(winId());
    }
}

void TfrmMenuFavoritos::entryClicked(int index)
{
    closePopups();
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setWindowKeeper(true);
    }
    menulauncher::openPage(m_terminal.platform(), entries().value(index).target);
}

} // namespace tavolin
