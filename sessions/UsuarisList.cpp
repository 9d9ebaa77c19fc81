/*
 * Reads and edits the shared "usuaris.ini" list through IniDocument. Single lookups go key by key,
 * while entries() and purgeExpired() scan a ListLines view of the raw text once and group keys by
 * the case-folded user name before the "_1".."_4" suffix. Expiry texts pass through parseExpiry(),
 * which tries the regional format unless it is plain day-first with slashes, then falls back to
 * parseNumericDate(). The purge rebuilds the document from the kept lines, so untouched lines keep
 * their text and line endings.
 */
#include "sessions/UsuarisList.h"

#include "data/Storage.h"
#include "sessions/SessionRules.h"

#include <QHash>
#include <QLoggingCategory>

#include <array>

Q_LOGGING_CATEGORY(lcUsuaris, "tavolin.sessions.list")

namespace tavolin::usuaris {

namespace {

// Day, month and year of "d/M/yyyy" with one separator kind of / - . (or "yyyy-M-d"); the
// common case costs no format parsing, which matters for a fleet's list of thousands.
std::optional<QDate> parseNumericDate(QStringView text)
{
    // Each field holds up to four digits, and the widths later tell the year (4 digits) from the
    // day and month (1 or 2).
    std::array<int, 3> fields{};
    std::array<int, 3> widths{};
    int field = 0;
    QChar separator;
    for (const QChar c : text) {
        // Only ASCII digits count, because QChar::isDigit also accepts other scripts' digits,
        // whose code minus '0' is not their value.
        if (c.isDigit() && c.unicode() < 128) {
            if (widths[field] >= 4) {
                return std::nullopt;
            }
            fields[field] = fields[field] * 10 + (c.unicode() - '0');
            ++widths[field];
        } else if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            // A third separator, an empty field or a separator unlike the first ends the parse:
            // "1/2-2024" gives nullopt.
            if (field == 2 || widths[field] == 0 || (!separator.isNull() && c != separator)) {
                return std::nullopt;
            }
            separator = c;
            ++field;
        } else {
            return std::nullopt;
        }
    }
    // Exactly two separators and a non-empty last field are needed, so "12/5" and "12/5/" both
    // fail.
    if (field != 2 || widths[2] == 0) {
        return std::nullopt;
    }
    QDate date;
    // The year comes first when the first field has four digits ("2024-5-12") and last when the
    // third does ("12.5.2024"); any other mix of widths leaves the date invalid.
    if (widths[0] == 4 && widths[1] <= 2 && widths[2] <= 2) {
        date = QDate(fields[0], fields[1], fields[2]);
    } else if (widths[0] <= 2 && widths[1] <= 2 && widths[2] == 4) {
        date = QDate(fields[2], fields[1], fields[0]);
    }
    // QDate rejects impossible days, so "31/2/2024" gives nullopt.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// For these two formats the numeric parser reads the same dates, so parseExpiry() skips the
// regional parse for them.
bool dayFirstWithSlashes(const Regional &regional)
{
    const QString format = regional.shortDateFormat();
    return format == QLatin1String("dd/MM/yyyy") || format == QLatin1String("d/M/yyyy");
}

SavedSession sessionOf(const IniDocument &list, const QString &user, const Regional &regional)
{
    SavedSession session;
    session.user = user;
    const std::optional<QString> password = list.value(Section, key(user, 2));
    session.password = password ? *password : sessions::NoPassword;
    // The raw texts are kept beside the parsed values, so holdsUnchanged() compares exactly what
    // was read.
    session.remainingText = list.value(Section, key(user, 3)).value_or(QString());
    session.remainingMsecs = sessions::parseSavedTime(session.remainingText).value_or(-1);
    session.expiryText = list.value(Section, key(user, 4)).value_or(QString());
    session.expiry = parseExpiry(session.expiryText, regional).value_or(QDate());
    return session;
}

// The user and the part (1 to 4) of a key "<user>_<part>"; part 0 for other keys.
std::pair<QString, int> splitKey(const QString &key)
{
    // lastIndexOf lets a user name hold underscores itself: "a_b_2" gives ("a_b", 2).
    const int underscore = key.lastIndexOf(QLatin1Char('_'));
    // The underscore must be second to last with something before it: "ana_3" gives ("ana", 3),
    // while "_3", "ana_12" and "ana3" give part 0.
    if (underscore <= 0 || underscore != key.size() - 2) {
        return {QString(), 0};
    }
    const QChar digit = key.at(key.size() - 1);
    if (digit < QLatin1Char('1') || digit > QLatin1Char('4')) {
        return {QString(), 0};
    }
    return {key.left(underscore), digit.unicode() - '0'};
}

// The list's text as lines with their endings, and where the section's keys are: bulk reads and
// the purge go over it once instead of looking every key up (which is a walk of the file each).
// Sections, keys and comments are found by the same rules as IniDocument's.
struct ListLines
{
    struct Line
    {
        QStringView text;
        QStringView ending;
        QString key; // trimmed; empty for lines that are no key of the section
        QStringView value;
    };

    // Each Line's views point into the member text, which must stay unchanged while they are used.
    explicit ListLines(const IniDocument &list)
        : text(list.toText())
    {
        const QStringView all(text);
        qsizetype begin = 0;
        bool inSection = false;
        bool sectionSeen = false;
        while (begin < all.size()) {
            qsizetype newline = all.indexOf(QLatin1Char('\n'), begin);
            // end includes the newline, so the lines cover the whole text, and the last line may
            // have no ending.
            const qsizetype end = newline < 0 ? all.size() : newline + 1;
            QStringView body = all.sliced(begin, end - begin);
            qsizetype bodyLength = body.size();
            // Trailing \r and \n move into the ending: "a=1\r\n" keeps "a=1" as text and "\r\n" as
            // ending for the rewrite.
            while (bodyLength > 0 &&
                (body.at(bodyLength - 1) == QLatin1Char('\n') || body.at(bodyLength - 1) == QLatin1Char('\r'))) {
                --bodyLength;
            }
            Line line{body.first(bodyLength), body.sliced(bodyLength), {}, {}};
            const QStringView trimmed = line.text.trimmed();
            if (trimmed.startsWith(QLatin1Char('['))) {
                const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
                // A header without ']' takes the rest of the line as its name.
                const QStringView name = (close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1)).trimmed();
                // The first section of the name holds the keys, as every lookup finds it.
                inSection = !sectionSeen && name.compare(Section, Qt::CaseInsensitive) == 0;
                // After the first matching section, a later header of the same name counts as
                // another section, and its keys are ignored.
                sectionSeen = sectionSeen || inSection;
            } else if (inSection && !trimmed.startsWith(QLatin1Char(';'))) {
                const qsizetype eq = line.text.indexOf(QLatin1Char('='));
                if (eq >= 0) {
                    line.key = line.text.first(eq).trimmed().toString();
                    // The value is everything after the first '=', untrimmed, so it may itself
                    // contain '='.
                    line.value = line.text.sliced(eq + 1);
                }
            }
            // Every line is stored, those of other sections too, so the purge can write them all
            // back.
            lines.append(line);
            begin = end;
        }
    }

    QString text;
    QList<Line> lines;
};

} // namespace

QString key(const QString &user, int part)
{
    // key("ana", 3) gives "ana_3".
    return user + QLatin1Char('_') + QString::number(part);
}

bool isListableName(const QString &user)
{
    return sessions::isValidUserName(user) && IniDocument::isValidName(key(user, 1));
}

bool nameTaken(const IniDocument &list, const QString &user)
{
    // A part without its "_1" is still someone's time that the operator may mend: never
    // overwritten by a new entry.
    for (int part = 1; part <= 4; ++part) {
        if (list.value(Section, key(user, part))) {
            return true;
        }
    }
    return false;
}

std::optional<SavedSession> find(const IniDocument &list, const QString &user, const Regional &regional)
{
    // This quick lookup turns away unlistable names and a missing "_1" before the walk over all
    // keys.
    if (!isListableName(user) || !list.value(Section, key(user, 1))) {
        return std::nullopt;
    }
    // The name as the list writes it, whatever case was typed.
    const QString wanted = sessions::foldName(user);
    // The walk finds the written spelling: typing "ANA" for a stored "Ana_1" returns user "Ana",
    // the form sessionFolder() needs.
    for (const QString &name : list.keys(Section)) {
        const auto [stored, part] = splitKey(name);
        // Only "_1" keys count, and the first match in the order keys() gives wins.
        if (part == 1 && sessions::foldName(stored) == wanted) {
            return sessionOf(list, stored, regional);
        }
    }
    return std::nullopt;
}

QList<SavedSession> entries(const IniDocument &list, const Regional &regional)
{
    // One pass: the first of each key wins, as in every lookup of the list.
    struct Parts
    {
        QString user;
        std::array<std::optional<QString>, 5> values;
    };
    // Keyed by the folded name, so "Ana_1" and "ana_2" belong to one entry.
    QHash<QString, Parts> byName;
    QStringList order;
    const ListLines lines(list);
    for (const ListLines::Line &line : lines.lines) {
        const auto [user, part] = splitKey(line.key);
        if (part == 0) {
            continue;
        }
        const QString folded = sessions::foldName(user);
        const QString value = line.value.toString();
        Parts &parts = byName[folded];
        // An entry is listed only when its first "_1" appears, so parts with no "_1" never make an
        // entry, and its place in the result is that of its "_1".
        if (part == 1 && !parts.values[1]) {
            parts.user = user;
            order.append(folded);
        }
        // A repeated key keeps its first value.
        if (!parts.values[part]) {
            parts.values[part] = value;
        }
    }
    QList<SavedSession> result;
    result.reserve(order.size());
    for (const QString &folded : std::as_const(order)) {
        const Parts &parts = byName[folded];
        SavedSession session;
        session.user = parts.user;
        session.password = parts.values[2] ? *parts.values[2] : sessions::NoPassword;
        session.remainingText = parts.values[3].value_or(QString());
        session.remainingMsecs = sessions::parseSavedTime(session.remainingText).value_or(-1);
        session.expiryText = parts.values[4].value_or(QString());
        session.expiry = parseExpiry(session.expiryText, regional).value_or(QDate());
        result.append(session);
    }
    return result;
}

void append(IniDocument &list, const SavedSession &session, const Regional &regional)
{
    list.setValue(Section, key(session.user, 1), session.user);
    list.setValue(Section, key(session.user, 2), session.password);
    // The time is formatted again from remainingMsecs; remainingText is not used here.
    list.setValue(Section, key(session.user, 3), sessions::formatSavedTime(session.remainingMsecs));
    list.setValue(Section, key(session.user, 4), formatExpiry(session.expiry, regional));
}

bool remove(IniDocument &list, const QString &user)
{
    if (!list.value(Section, key(user, 1))) {
        return false;
    }
    // A "_1" is required first; then all four parts are removed, whichever of them exist.
    for (int part = 1; part <= 4; ++part) {
        list.removeKey(Section, key(user, part));
    }
    return true;
}

bool holdsUnchanged(const IniDocument &list, const SavedSession &session, const Regional &regional)
{
    if (!list.value(Section, key(session.user, 1))) {
        return false;
    }
    const SavedSession now = sessionOf(list, session.user, regional);
    // The name is not compared, and time and expiry are compared as text, so "1:00:00" read
    // against a stored "01:00:00" counts as changed.
    return now.password == session.password && now.remainingText == session.remainingText &&
        now.expiryText == session.expiryText;
}

QString formatExpiry(const QDate &date, const Regional &regional)
{
    // The never date is written as the fixed text, not in the regional format, so terminals with
    // any locale read it back.
    return storage::isNeverExpires(date) ? NeverText : regional.formatDate(date);
}

std::optional<QDate> parseExpiry(const QString &text, const Regional &regional)
{
    const QString trimmed = text.trimmed();
    // Compared after trimming, so " 31/12/1899 " also means never.
    if (trimmed == NeverText) {
        return storage::neverExpires();
    }
    if (!dayFirstWithSlashes(regional)) {
        // A regional parse that fails falls through to the numeric reading.
        if (const std::optional<QDate> date = regional.parseDate(trimmed)) {
            return date;
        }
    }
    return parseNumericDate(trimmed);
}

PurgeReport purgeExpired(IniDocument &list, const QDate &today, const Regional &regional)
{
    struct Entry
    {
        QString user;
        // A count rather than a flag, so a repeated key makes the entry incomplete below.
        std::array<int, 5> seen{}; // how often each part appears
        QString expiry;
    };
    QHash<QString, Entry> byName;
    QStringList order;
    // One pass over the section: the values come with the keys, in file order.
    const ListLines lines(list);
    for (const ListLines::Line &line : lines.lines) {
        const auto [user, part] = splitKey(line.key);
        if (part == 0) {
            continue;
        }
        const QString folded = sessions::foldName(user);
        auto it = byName.find(folded);
        if (it == byName.end()) {
            it = byName.insert(folded, Entry{user, {}, QString()});
            order.append(folded);
        }
        ++it->seen[part];
        // The last "_4" value is kept here, but a repeated "_4" keeps the entry anyway.
        if (part == 4) {
            it->expiry = line.value.toString();
        }
    }

    PurgeReport report;
    QHash<QString, bool> expired; // folded names whose four keys go
    for (const QString &folded : std::as_const(order)) {
        const Entry &entry = byName[folded];
        // Exactly one of each part: "ana" with two "_3" keys or no "_2" is kept and reported,
        // never partly removed.
        const bool complete = entry.seen[1] == 1 && entry.seen[2] == 1 && entry.seen[3] == 1 && entry.seen[4] == 1;
        if (!complete) {
            qCWarning(lcUsuaris).noquote()
                << "kept the entry" << entry.user << "of the list: a key is missing or repeated";
            report.kept.append(entry.user);
            continue;
        }
        const QString &text = entry.expiry;
        const std::optional<QDate> date = parseExpiry(text, regional);
        if (!date) {
            qCWarning(lcUsuaris).noquote()
                << "kept the entry" << entry.user << "of the list: its date" << text << "does not read";
            report.kept.append(entry.user);
            continue;
        }
        // An entry expiring today stays: one dated 12/5/2024 is removed from 13/5/2024 on.
        if (storage::isNeverExpires(*date) || *date >= today) {
            continue;
        }
        expired.insert(folded, true);
        report.removed.append(entry.user);
    }
    // With nothing expired, the document is returned untouched.
    if (expired.isEmpty()) {
        return report;
    }
    QString kept;
    kept.reserve(lines.text.size());
    for (const ListLines::Line &line : lines.lines) {
        const auto [user, part] = splitKey(line.key);
        // Lines are dropped by folded user, so every key of an expired entry goes, wherever it
        // sits.
        if (part != 0 && expired.contains(sessions::foldName(user))) {
            continue;
        }
        kept += line.text;
        kept += line.ending;
    }
    // Rebuilt from the kept text, so other lines, comments and endings stay exactly as they were.
    list = IniDocument::fromText(kept);
    return report;
}

} // namespace tavolin::usuaris
