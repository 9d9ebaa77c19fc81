// Builds a delivered database file from its schema script:
//   tavolin_make_databases SCHEMA.sql OUTPUT.mdb
// The file is built beside the output under a temporary name and renamed over it at the end,
// so an interrupted build never leaves a half-made database behind.

#include "data/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using tavolin::Database;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: tavolin_make_databases SCHEMA.sql OUTPUT.mdb\n";
        return 2;
    }
    const QString schemaPath = args.at(1);
    const QString outputPath = args.at(2);

    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        err << schemaPath << ": " << schema.errorString() << '\n';
        return 1;
    }
    const QString script = QString::fromUtf8(schema.readAll());

    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const QString partPath = outputPath + QStringLiteral(".part");
    QFile::remove(partPath);
    {
        Database db;
        if (const auto opened = db.open(partPath, Database::OpenMode::Create); !opened) {
            err << opened.error() << '\n';
            return 1;
        }
        if (const auto built = db.executeScript(script); !built) {
            err << schemaPath << ": " << built.error() << '\n';
            db.close();
            QFile::remove(partPath);
            return 1;
        }
    }
    QFile::remove(outputPath);
    if (!QFile::rename(partPath, outputPath)) {
        err << "cannot write " << outputPath << '\n';
        QFile::remove(partPath);
        return 1;
    }
    return 0;
}
