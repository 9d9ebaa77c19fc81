// Child process for the tests of common/: acts on files the way the kiosk does, so that a test can
// kill it mid-write or run it without the privileges of the test.
//
//   common_helper count <ini> <section> <key>    adds 1 to the key, again and again, until killed
//   common_helper write <ini> <section> <key> <value>
//   common_helper empty <folder> | remove <folder>
//
// Started as root, it first drops to the unprivileged user `nobody`, because root ignores file
// modes and the tests are about what happens when they bind.

#include "common/IniFile.h"
#include "common/funcions.h"

#include <QStringList>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

using namespace tavolin;

namespace {

constexpr uid_t Nobody = 65534;

bool dropPrivileges()
{
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 && ::geteuid() == Nobody;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    if (args.size() < 2) {
        return 2;
    }
    const QString command = args.at(0);

    if (command == QLatin1String("count") && args.size() == 4) {
        // Says so once its first write is complete, so that a kill after that always lands in
        // a later write cycle and the value has moved on.
        IniFile ini(args.at(1));
        bool announced = false;
        for (;;) {
            const int n = ini.readInteger(args.at(2), args.at(3), 0);
            if (!ini.writeInteger(args.at(2), args.at(3), n + 1)) {
                return 1;
            }
            if (!announced) {
                std::puts("written");
                std::fflush(stdout);
                announced = true;
            }
        }
    }

    if (!dropPrivileges()) {
        std::fputs("cannot drop privileges\n", stderr);
        return 3;
    }
    if (command == QLatin1String("write") && args.size() == 5) {
        return IniFile(args.at(1)).writeString(args.at(2), args.at(3), args.at(4)) ? 0 : 1;
    }
    if ((command == QLatin1String("empty") || command == QLatin1String("remove")) && args.size() == 2) {
        const FolderCleanReport report =
            command == QLatin1String("empty") ? BuidaCarpeta(args.at(1)) : EsborraCarpeta(args.at(1));
        std::printf("removed=%d failed=%d refused=%d\n", report.removed, report.failed, int(report.refused));
        return 0;
    }
    return 2;
}
