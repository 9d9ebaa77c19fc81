// The floor of the whole-terminal benchmarks: the least a Qt Widgets program costs on the same
// display, one full-screen window and a one-second timer that repaints a label.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window;
    window.setAlignment(Qt::AlignCenter);
    window.showFullScreen();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&window]() {
        window.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    tick.start(1000);
    return QApplication::exec();
}
