#include "common/ProgramNames.h"

#include <QRegularExpression>

#include <cstring>

namespace tavolin::programnames {

namespace {

// How an interpreter's command line names its script. Letters are short options; a cluster
// such as "-xc" is read letter by letter.
struct OptionRules
{
    const char *noScript = ""; // the program comes from the command line or standard input
    QStringList noScriptLong;
    const char *takesValue = ""; // the next word (or the rest of the cluster) is the value
    QStringList valueLong;
    const char *scriptValue = ""; // the value is the script itself (php -f file)
    bool plusOptions = false; // "+o name" as well as "-o name" (shells)
};

const OptionRules &rulesFor(const QString &interpreter)
{
    static const OptionRules shell{
        "cs", {}, "oO", {QStringLiteral("--rcfile"), QStringLiteral("--init-file")}, "", true};
    static const OptionRules python{"cm", {}, "WX", {QStringLiteral("--check-hash-based-pycs")}};
    static const OptionRules perl{"eE", {}, "I"};
    static const OptionRules ruby{"e", {}, "IrCE"};
    static const OptionRules node{"ep", {QStringLiteral("--eval"), QStringLiteral("--print")}, "r",
        {QStringLiteral("--require"), QStringLiteral("--import"), QStringLiteral("--loader"),
            QStringLiteral("--experimental-loader"), QStringLiteral("--input-type")}};
    static const OptionRules lua{"e", {}, "l"};
    static const OptionRules tcl{};
    static const OptionRules php{"raBRFE", {}, "cdz", {}, "f"};
    static const OptionRules other{"ce"};
    const auto is = [&](const char *family) {
        return interpreter.startsWith(QLatin1String(family));
    };
    if (is("python")) {
        return python;
    }
    if (is("perl")) {
        return perl;
    }
    if (is("ruby")) {
        return ruby;
    }
    if (is("node")) {
        return node;
    }
    if (is("lua")) {
        return lua;
    }
    if (is("tclsh") || is("wish")) {
        return tcl;
    }
    if (is("php")) {
        return php;
    }
    static const QStringList shells{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
        QStringLiteral("zsh"), QStringLiteral("ksh"), QStringLiteral("mksh"), QStringLiteral("ash"),
        QStringLiteral("busybox")};
    for (const QString &s : shells) {
        if (interpreter == s) {
            return shell;
        }
    }
    return other;
}

// The interpreter of `executable` without its version suffix, or empty when it is none.
QString matchInterpreter(const QString &executable, const QStringList &interpreters)
{
    static const QRegularExpression version(QStringLiteral("^[-.]?[0-9][0-9.]*$"));
    const QString name = executable.toLower();
    QString best;
    for (const QString &candidate : interpreters) {
        const QString i = candidate.trimmed().toLower();
        if (i.isEmpty() || !name.startsWith(i)) {
            continue;
        }
        if ((name.size() == i.size() || version.match(QStringView(name).mid(i.size())).hasMatch()) &&
            i.size() > best.size()) {
            best = i;
        }
    }
    return best;
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The script `arguments` name for an interpreter of `rules`; empty when there is none.
QString scriptOf(const QStringList &arguments, const OptionRules &rules)
{
    const auto has = [](const char *letters, QChar c) {
        return c.unicode() < 128 && std::strchr(letters, c.toLatin1()) != nullptr;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--")) {
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        }
        if (word == QLatin1String("-")) {
            return {}; // standard input
        }
        if (word.startsWith(QLatin1String("--"))) {
            const QString option = word.section(QLatin1Char('='), 0, 0);
            if (rules.noScriptLong.contains(option)) {
                return {};
            }
            if (!word.contains(QLatin1Char('=')) && rules.valueLong.contains(option)) {
                ++i;
            }
            continue;
        }
        const bool shortOption = word.size() > 1 &&
            (word.front() == QLatin1Char('-') || (rules.plusOptions && word.front() == QLatin1Char('+')));
        if (!shortOption) {
            return word;
        }
        for (qsizetype at = 1; at < word.size(); ++at) {
            const QChar letter = word.at(at);
            const bool valueAttached = at + 1 < word.size();
            if (has(rules.scriptValue, letter)) {
                if (valueAttached) {
                    return word.mid(at + 1);
                }
                return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            }
            if (has(rules.noScript, letter)) {
                return {};
            }
            if (has(rules.takesValue, letter)) {
                if (!valueAttached) {
                    ++i;
                }
                break;
            }
        }
    }
    return {};
}

} // namespace

QStringList defaultInterpreters()
{
    return {QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"), QStringLiteral("zsh"),
        QStringLiteral("ksh"), QStringLiteral("mksh"), QStringLiteral("python"), QStringLiteral("python2"),
        QStringLiteral("python3"), QStringLiteral("perl"), QStringLiteral("ruby"), QStringLiteral("node"),
        QStringLiteral("nodejs"), QStringLiteral("lua"), QStringLiteral("tclsh"), QStringLiteral("php")};
}

QString normalised(const QString &name)
{
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".exe"))) {
        n.chop(4);
    }
    return n;
}

bool same(const QString &a, const QString &b)
{
    return normalised(a) == normalised(b);
}

bool names(const QString &name, bool cut, const QString &listed)
{
    if (same(name, listed)) {
        return true;
    }
    if (!cut) {
        return false;
    }
    // A cut may split a character: its remains decode as replacement characters.
    QString prefix = name.toLower();
    while (prefix.endsWith(QChar::ReplacementCharacter)) {
        prefix.chop(1);
    }
    const QByteArray stem = prefix.toUtf8();
    return !stem.isEmpty() && listed.trimmed().toLower().toUtf8().startsWith(stem);
}

bool isInterpreter(const QString &executable, const QStringList &interpreters)
{
    return !matchInterpreter(executable, interpreters).isEmpty();
}

QString programName(const QString &executable, const QStringList &arguments, const QStringList &interpreters)
{
    const QString interpreter = matchInterpreter(executable, interpreters);
    if (interpreter.isEmpty()) {
        return executable;
    }
    const QString script = fileNameOf(scriptOf(arguments, rulesFor(interpreter)));
    return script.isEmpty() ? executable : script;
}

ProgramList::ProgramList(const QStringList &names)
{
    add(names);
}

void ProgramList::add(const QString &name)
{
    const QString n = normalised(name);
    if (n.isEmpty() || m_names.contains(n)) {
        return;
    }
    m_names.insert(n);
    m_listed.append(name.trimmed());
}

void ProgramList::add(const QStringList &names)
{
    for (const QString &name : names) {
        add(name);
    }
}

bool ProgramList::contains(const QString &name, bool cut) const
{
    if (m_names.contains(normalised(name))) {
        return true;
    }
    if (!cut) {
        return false;
    }
    for (const QString &listed : m_names) {
        if (programnames::names(name, true, listed)) {
            return true;
        }
    }
    return false;
}

} // namespace tavolin::programnames
