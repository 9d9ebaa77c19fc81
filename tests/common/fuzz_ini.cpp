// libFuzzer target for the INI parser and writer. The whole input is the file, so real settings
// files make good seeds; its first and last bytes also choose what to set.
//
// After a value is set, serialised and parsed again:
//  - the value reads back (with line breaks turned into blanks, never into new lines);
//  - every other value of the file reads as before;
//  - a document written without changes parses back to the same text.

#include "common/IniFile.h"
#include "common/Regional.h"

#include <QList>
#include <QPair>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavolin;

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "ini_fuzzer: %s %s\n", what, qPrintable(detail));
    std::abort();
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

struct Entry
{
    QString section;
    QString key;
    std::optional<QString> value;
};

QList<Entry> entriesOf(const IniDocument &doc)
{
    QList<Entry> entries;
    const QStringList sections = doc.sections();
    for (const QString &section : sections) {
        const QStringList keys = doc.keys(section);
        for (const QString &key : keys) {
            entries.append({section, key, doc.value(section, key)});
        }
    }
    return entries;
}

QString pick(const QStringList &names, unsigned selector)
{
    return names.isEmpty() ? QString() : names.at(int(selector % unsigned(names.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniDocument original = IniDocument::parse(bytes);

    // A document written unchanged parses back to the same text.
    const QString text = original.toText();
    if (IniDocument::parse(original.toBytes()).toText() != text) {
        fail("unchanged document did not survive a round trip");
    }

    // The readers of every type take whatever the file holds.
    const QList<Entry> before = entriesOf(original);
    const Regional &regional = Regional::standard();
    for (const Entry &entry : before) {
        const QString value = entry.value.value_or(QString());
        (void)regional.parseFloat(value);
        (void)regional.parseTime(value);
        (void)regional.parseDate(value);
    }

    const unsigned first = size > 0 ? data[0] : 0;
    const unsigned last = size > 0 ? data[size - 1] : 0;

    // An existing section and key, or well-known ones, or names cut from the input.
    QString section = (last & 1) ? pick(original.sections(), last >> 4) : QString();
    if (section.isEmpty()) {
        section = (last & 4) ? text.left(int(first % 12)) : QStringLiteral("settings");
    }
    QString key = (last & 2) ? pick(original.keys(section), last >> 3) : QString();
    if (key.isEmpty()) {
        static const QStringList known = {QStringLiteral("tempsRestant"), QStringLiteral("ckPresentacioPW "),
            QStringLiteral("IMPTOTAL"), QStringLiteral(" dura ")};
        key = (last & 8) ? text.mid(int(first % 7), int(last % 9)) : known.at(int((last >> 5) % 4));
    }
    if (!IniDocument::isValidName(section) || !IniDocument::isValidName(key)) {
        return 0;
    }
    const QString value = text.mid(text.size() / 2, int(first % 48));

    IniDocument changed = original;
    changed.setValue(section, key, value);
    QString expected = value;
    expected.replace(QLatin1String("\r\n"), QLatin1String(" "));
    expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (changed.value(section, key) != expected) {
        fail("set value does not read back in memory", key);
    }

    const IniDocument reparsed = IniDocument::parse(changed.toBytes());
    if (reparsed.value(section, key) != expected) {
        fail("set value does not read back after a round trip", key);
    }
    for (const Entry &entry : before) {
        if (sameName(entry.section, section) && sameName(entry.key, key)) {
            continue;
        }
        if (reparsed.value(entry.section, entry.key) != entry.value) {
            fail("another value changed", entry.section + QLatin1Char('/') + entry.key);
        }
    }
    return 0;
}
