#pragma once

#include "common/IniFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavolin {

// Where the text read for a key goes.
enum class Target {
    // The caption of the control named `control` (or the key): label text, button text,
    // check box text, group box title, line or memo text. `alsoTo` lists further controls
    // given the same text.
    Caption,
    // The form's window title; on a frameless form also the title label `control`
    // (default "lblCaption"). The key names the form itself.
    FormTitle,
    // Header section `index` of the item view `control` ("Grid.Columns[n].Title.caption").
    GridColumn,
    // Column 0 of top-level row `index` of the item view `control` ("Tree.Items[n].Text").
    TreeItem,
    // No control: the text is returned to the form, which shows it in a message box or builds
    // a caption from it together with live values (prices, lists, memos).
    Text,
};

struct TextKey
{
    QString key;
    QString control; // empty: the control is named like the key
    Target target = Target::Caption;
    int index = -1; // column or row of GridColumn and TreeItem
    QStringList alsoTo; // further controls sharing a Caption
    bool emptyIntended = false; // an empty text in the delivered files is not a fault

    QString controlName() const { return control.isEmpty() ? key : control; }

    static TextKey caption(const QString &key, const QString &control = {});
    static TextKey sharedCaption(const QString &key, const QStringList &controls);
    static TextKey formTitle(const QString &key, const QString &titleLabel = QStringLiteral("lblCaption"));
    // Parses "View.Columns[n].Title.caption"; a key of another shape gives index -1 (skipped).
    static TextKey gridColumn(const QString &key);
    // Parses "View.Items[n].Text"; a key of another shape gives index -1 (skipped).
    static TextKey treeItem(const QString &key);
    // A text kept by the form; `control` documents the control whose caption the form builds.
    static TextKey text(const QString &key, const QString &control = {});
};

// One section of a language file and the keys a form reads from it, in reading order.
struct SectionKeys
{
    QString section;
    QList<TextKey> keys;
};

// Everything one form reads from the language file: its caption sections first, then its
// message sections (whose keys are all Target::Text). Declared once, as data, per form.
struct FormTexts
{
    QString form; // class name of the form, e.g. "TfrmMenu"
    QList<SectionKeys> sections;
};

// Builds a message section: every key is a Target::Text.
SectionKeys messageSection(const QString &section, const QStringList &keys);

// The texts of one language file, read once per localisation run. A missing file, section or
// key reads as the empty text; a value is cut at 2047 characters.
class LanguageTexts
{
public:
    static constexpr int maxLength = 2047;

    // No file: every text is empty.
    LanguageTexts() = default;
    // An empty path (a code outside the five) also means no file.
    explicit LanguageTexts(const QString &path);
    // The file of `code` beside the controller.
    static LanguageTexts forLanguage(const QString &controllerFolder, const QString &code);

    bool hasFile() const { return m_hasFile; }
    QString text(const QString &section, const QString &key) const;

private:
    void index(const IniDocument &document);

    // Folded section name -> folded key -> text, as IniDocument::value() would read it.
    // A console run reads some 300 keys; scanning the document for each costs milliseconds.
    QHash<QString, QHash<QString, QString>> m_texts;
    bool m_hasFile = false;
};

// Texts of Target::Text keys, by key, as one localisation run read them.
using LocalisedTexts = QHash<QString, QString>;

} // namespace tavolin
