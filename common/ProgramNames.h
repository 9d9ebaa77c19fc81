#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavolin {

// How the kiosk names a running program, and how a name in a list (a keep list, a row of the
// allowed programs) is matched against it.
namespace programnames {

// The kernel keeps a process's command name ("comm") in 15 bytes; a longer name is cut there.
inline constexpr int CommNameBytes = 15;

// The interpreters whose programs are named by their script; a version suffix such as
// "python3.11" or "lua5.4" counts as the interpreter itself.
QStringList defaultInterpreters();

// Lower case with a trailing ".exe" removed: "Explorer.EXE" names the program "explorer".
QString normalised(const QString &name);
bool same(const QString &a, const QString &b);

// Whether `name`, as a process reports it, names the program `listed`. A name cut by the kernel
// (`cut`) matches every listed name that begins with the same 15 bytes.
bool names(const QString &name, bool cut, const QString &listed);

// Whether `executable` (a file name) is one of `interpreters`, allowing a version suffix.
bool isInterpreter(const QString &executable, const QStringList &interpreters);

// The name a process goes by: the file name of its script when `executable` is an
// interpreter and `arguments` (argv without argv[0]) name a script; otherwise `executable`.
// "bash -c ..." and "python3 -m ..." have no script and keep the interpreter's name, so a list
// never has to allow a shell to allow a script.
QString programName(const QString &executable, const QStringList &arguments, const QStringList &interpreters);

// A set of program names matched by names().
class ProgramList
{
public:
    ProgramList() = default;
    explicit ProgramList(const QStringList &names);

    void add(const QString &name);
    void add(const QStringList &names);
    bool contains(const QString &name, bool cut = false) const;
    bool isEmpty() const { return m_names.isEmpty(); }
    QStringList names() const { return m_listed; }

private:
    QSet<QString> m_names; // normalised
    QStringList m_listed; // as given, for the log
};

} // namespace programnames

} // namespace tavolin
