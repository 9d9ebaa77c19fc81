#pragma once

#include "common/Result.h"
#include "menus/Localitzacio.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tavolin {

class Terminal;

// The console's pages in tree order: tree item n shows page n.
enum class ConsolePageId {
    General, // "Configuración 1": password, folders, session limits, coin acceptor
    Options, // "Configuración 2": shown charges, currency, daily restarts, pictures
    Restrictions,
    ApplicationsMenu,
    FavouritesMenu,
    LinkGroups,
    LinkButtons,
    Counters,
    Report,
    Sessions,
    WindowTitles,
    Ftp,
    Bonus,
    Mail,
    Version,
};
inline constexpr int ConsolePageCount = 15;

// What the console frame offers its pages.
class ConsoleServices
{
public:
    virtual ~ConsoleServices() = default;
    virtual Terminal &terminal() = 0;
    // A text of the console's message section in the language the console shows.
    virtual QString message(const QString &key) const = 0;
    // Handlers of a field's focus moving to another control of the console, and of a click on a
    // picture label. A window taking the activation is not leaving the field.
    virtual void onEnter(QWidget *field, std::function<void()> handler) = 0;
    virtual void onLeave(QWidget *field, std::function<void()> handler) = 0;
    virtual void onClick(QWidget *label, std::function<void()> handler) = 0;
    // Writes every settings field to its key (the console's whole save).
    virtual Status saveSettings() = 0;
};

// One page of the console, or a group of pages one subsystem owns. How a page plugs in:
//  - derive from ConsolePage; the constructor builds the page's widgets, each with its system
//    name as object name, and the page itself gets its own (e.g. "TabSheet1");
//  - TfrmConfiguracio::buildPages() creates it at its ConsolePageId in place of the placeholder;
//    the tree item's text comes from the language files, as the others;
//  - settings fields: one row per key in admin/console/SettingsFields.cpp, at the key's place
//    in the save order; that row loads and saves the key, nothing else does;
//  - refresh(): what the page shows afresh each time the tree selects it (grids, counters);
//  - localise(): texts the catalogue cannot set on its own (assembled captions, list items);
//  - loaded(): controls that follow the loaded settings (a table enabled by its switch);
//  - shown() / closed(): the console opening and closing, for the watches and timers the page
//    owns (they are members of the page and start and stop here).
class ConsolePage : public QWidget
{
    Q_OBJECT
public:
    ConsolePage(ConsoleServices &console, const QString &name, QWidget *parent = nullptr);

    virtual void refresh() { }
    virtual void localise(const LocalisedTexts &texts) { Q_UNUSED(texts); }
    virtual void loaded() { }
    virtual void shown() { }
    virtual void closed() { }

protected:
    Terminal &terminal() { return m_console.terminal(); }
    QString message(const QString &key) const { return m_console.message(key); }

    ConsoleServices &m_console;
};

// A page whose work arrives with a later subsystem: it shows one note until then.
class PendingPage final : public ConsolePage
{
    Q_OBJECT
public:
    PendingPage(ConsoleServices &console, const QString &name, int index, QWidget *parent = nullptr);
    void localise(const LocalisedTexts &texts) override;

private:
    QLabel *m_note;
};

} // namespace tavolin
