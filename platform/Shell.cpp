#include "platform/Shell.h"

#include <algorithm>

namespace tavolin {

// Quotes work as in a POSIX shell: '...' is literal, "..." keeps blanks and takes \" and \\,
// a backslash outside quotes takes the next character as it is. There is no globbing and no
// variable. A placeholder is filled in while the line is scanned, so an argument's text never
// goes through the splitting: blanks or quotes inside it cannot make new words. Placeholders
// inside '...' stay literal, and "%%" is a single '%'. A word made only of unquoted
// placeholders that come out empty disappears; a quoted one ("%2") stays as an empty word.
QStringList expandCommandLine(const QString &commandLine, const QStringList &arguments, const NamedArguments &named)
{
    enum class Quote { None, Single, Double };

    QStringList words;
    QString word;
    bool started = false; // a word has begun
    bool keep = false; // the word has text of its own or quotes, so it stays even when empty
    Quote quote = Quote::None;

    auto finishWord = [&] {
        if (started && (keep || !word.isEmpty())) {
            words.append(word);
        }
        word.clear();
        started = false;
        keep = false;
    };

    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        if (quote == Quote::Single) {
            if (c == QLatin1Char('\'')) {
                quote = Quote::None;
            } else {
                word.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < n) {
            const QChar next = commandLine.at(i + 1);
            if (next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
                const int index = next.unicode() - '1';
                if (index < arguments.size()) {
                    word.append(arguments.at(index));
                }
                started = true;
                ++i;
                continue;
            }
            if (const auto value = named.constFind(next); value != named.constEnd()) {
                word.append(*value);
                started = true;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                word.append(c);
                started = keep = true;
                ++i;
                continue;
            }
        }
        if (quote == Quote::Double) {
            if (c == QLatin1Char('"')) {
                quote = Quote::None;
            } else if (c == QLatin1Char('\\') && i + 1 < n &&
                (commandLine.at(i + 1) == QLatin1Char('"') || commandLine.at(i + 1) == QLatin1Char('\\'))) {
                word.append(commandLine.at(++i));
            } else {
                word.append(c);
            }
            continue;
        }
        if (c.isSpace()) {
            finishWord();
        } else if (c == QLatin1Char('\'')) {
            quote = Quote::Single;
            started = keep = true;
        } else if (c == QLatin1Char('"')) {
            quote = Quote::Double;
            started = keep = true;
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            word.append(commandLine.at(++i));
            started = keep = true;
        } else {
            word.append(c);
            started = keep = true;
        }
    }
    // An unterminated quote runs to the end of the line.
    finishWord();
    return words;
}

bool commandUsesPlaceholder(const QString &commandLine, QChar letter)
{
    // A value no command line can hold shows where the placeholder was filled in.
    const QString marker(QChar(0xFDD0));
    const QStringList words = expandCommandLine(commandLine, {}, {{letter, marker}});
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &word) {
        return word.contains(marker);
    });
}

QString joinCommandLine(const QStringList &words)
{
    QStringList quoted;
    for (QString word : words) {
        // A quote cannot stand inside '...': close, add it escaped, open again.
        word.replace(QLatin1Char('\''), QLatin1String("'\\''"));
        quoted.append(QLatin1Char('\'') + word + QLatin1Char('\''));
    }
    return quoted.join(QLatin1Char(' '));
}

} // namespace tavolin
