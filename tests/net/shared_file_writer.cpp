// A terminal of the shared-file test: adds COUNT keys "PREFIX_n" to "usuaris.ini" on the server,
// one transaction each. Exit code 0 when every one committed.
#include "net/SharedFile.h"
#include "platform/linux/CurlFtpEngine.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavolin;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly four arguments must follow the program name. The exit codes are 2 for wrong usage, 3
    // for no connection and 1 for an entry that failed, so the calling test can tell these cases
    // apart.
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: shared_file_writer SERVER FOLDER PREFIX COUNT\n";
        return 2;
    }
    CurlFtpEngine engine(CurlFtpSettings{10, {}, {}});
    auto session = engine.connect({args.at(1), QStringLiteral("rw"), QStringLiteral("rw-secret")});
    if (!session || !session.value()->setServerDir(args.at(2))) {
        QTextStream(stderr) << "no connection\n";
        return 3;
    }
    // toInt gives 0 for text that is not a number, so the loop then runs no times and the program
    // exits with 0.
    const int count = args.at(4).toInt();
    for (int i = 0; i < count; ++i) {
        SharedFileTransaction::Options options;
        options.owner = args.at(3);
        options.waitMsecs = 60000;
        // A fresh transaction for each key, and each one waits up to a minute for a lock held by
        // the other terminal.
        SharedFileTransaction transaction(*session.value(), QStringLiteral("usuaris.ini"), options);
        const QByteArray line = args.at(3).toUtf8() + '_' + QByteArray::number(i) + "=x\r\n";
        const auto result = transaction.run([&](QByteArray &contents) {
            // Whichever writer first finds the file empty seeds the section header. Returning true
            // asks the transaction to upload the change.
            if (contents.isEmpty()) {
                contents = "[settings]\r\n";
            }
            contents += line;
            return true;
        });
        if (!result.committed()) {
            QTextStream(stderr) << "entry " << i << " not committed: " << result.error.text << "\n";
            return 1;
        }
    }
    return 0;
}
