#include "menus/Localitzacio.h"

#include "menus/Idiomes.h"

#include <QFileInfo>
#include <QSet>

namespace tavolin {

namespace {

// The number between `open` and the next ']' after the view name, when the key continues with
// exactly `tail`; -1 for any other shape.
std::pair<QString, int> parseIndexedKey(const QString &key, QStringView open, QStringView tail)
{
    const qsizetype at = key.indexOf(open);
    if (at <= 0) {
        return {{}, -1};
    }
    const qsizetype from = at + open.size();
    const qsizetype close = key.indexOf(QLatin1Char(']'), from);
    if (close < 0 || QStringView(key).mid(close + 1) != tail) {
        return {{}, -1};
    }
    bool ok = false;
    const int index = QStringView(key).mid(from, close - from).toInt(&ok);
    if (!ok || index < 0) {
        return {{}, -1};
    }
    return {key.left(at), index};
}

QString foldedName(QStringView name)
{
    return name.trimmed().toString().toCaseFolded();
}

} // namespace

TextKey TextKey::caption(const QString &key, const QString &control)
{
    return {key, control, Target::Caption};
}

TextKey TextKey::sharedCaption(const QString &key, const QStringList &controls)
{
    TextKey k{key, {}, Target::Caption};
    if (!controls.isEmpty()) {
        k.control = controls.first();
        k.alsoTo = controls.mid(1);
    }
    return k;
}

TextKey TextKey::formTitle(const QString &key, const QString &titleLabel)
{
    return {key, titleLabel, Target::FormTitle};
}

TextKey TextKey::gridColumn(const QString &key)
{
    const auto [view, index] = parseIndexedKey(key, u".Columns[", u".Title.caption");
    return {key, view, Target::GridColumn, index};
}

TextKey TextKey::treeItem(const QString &key)
{
    const auto [view, index] = parseIndexedKey(key, u".Items[", u".Text");
    return {key, view, Target::TreeItem, index};
}

TextKey TextKey::text(const QString &key, const QString &control)
{
    return {key, control, Target::Text};
}

SectionKeys messageSection(const QString &section, const QStringList &keys)
{
    SectionKeys s{section, {}};
    s.keys.reserve(keys.size());
    for (const QString &key : keys) {
        s.keys.append(TextKey::text(key));
    }
    return s;
}

LanguageTexts::LanguageTexts(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    m_hasFile = true;
    index(IniFile(path).load());
}

LanguageTexts LanguageTexts::forLanguage(const QString &controllerFolder, const QString &code)
{
    return LanguageTexts(idiomes::languageFile(controllerFolder, code));
}

// One pass over the decoded lines with IniDocument's rules: names match without regard to case
// and surrounding blanks, the value is the rest of the line after the first '=', the first
// section of a name and the first key of a name win, ';' starts a comment line.
void LanguageTexts::index(const IniDocument &document)
{
    const QString text = document.toText();
    QSet<QString> seenSections;
    QHash<QString, QString> *section = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            const QString name = foldedName(close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1));
            section = seenSections.contains(name) ? nullptr : &m_texts[name];
            seenSections.insert(name);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!section || eq < 0 || trimmed.startsWith(u';')) {
            continue;
        }
        const QString key = foldedName(line.left(eq));
        if (!section->contains(key)) {
            section->insert(key, line.mid(eq + 1, maxLength).toString());
        }
    }
}

QString LanguageTexts::text(const QString &section, const QString &key) const
{
    const auto s = m_texts.constFind(foldedName(section));
    if (s == m_texts.cend()) {
        return {};
    }
    return s->value(foldedName(key));
}

} // namespace tavolin
