// Sends one coin-acceptor message to a serial device, as the acceptor would:
//   tavolin-coin DEVICE COUNT      e.g. tavolin-coin /dev/pts/5 0120   (2 units at factor 1)
//   tavolin-coin DEVICE --service  the operator's service code (0099)
// A message is six characters: a start mark, the count as four digits and an end mark.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: tavolin-coin DEVICE COUNT|--service\n"
               "  COUNT is 0 to 9999: 101 and above pay (COUNT - 100) steps of 0.1 currency units\n";
        return 2;
    }
    int count = 99;
    if (args.at(2) != QLatin1String("--service")) {
        bool ok = false;
        count = args.at(2).toInt(&ok);
        if (!ok || count < 0 || count > 9999) {
            err << "COUNT must be a whole number from 0 to 9999\n";
            return 2;
        }
    }
    QFile device(args.at(1));
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        err << "cannot open " << args.at(1) << ": " << device.errorString() << "\n";
        return 1;
    }
    const QByteArray message = "M" + QByteArray::number(count).rightJustified(4, '0') + "\r";
    if (device.write(message) != message.size()) {
        err << "cannot write to " << args.at(1) << ": " << device.errorString() << "\n";
        return 1;
    }
    QTextStream(stdout) << "sent " << message.left(5) << "\n";
    return 0;
}
