#include "platform/linux/AlsaSound.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace tavolin;

namespace {

QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char *id, const QByteArray &body, quint32 declaredSize = 0)
{
    QByteArray c = QByteArray(id, 4) + le32(declaredSize ? declaredSize : quint32(body.size())) + body;
    if (body.size() % 2) {
        c.append('\0');
    }
    return c;
}

QByteArray fmt(quint16 format, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = channels * bits / 8;
    return le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray riff(const QByteArray &chunks)
{
    return QByteArray("RIFF") + le32(quint32(4 + chunks.size())) + QByteArray("WAVE") + chunks;
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesPcmWav_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error"); // empty when the file plays
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("frameBytes");

        const QByteArray samples(400, '\x10');
        QTest::newRow("8-bit mono") << riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("data", samples)) << QString()
                                    << 1 << 8000 << 8 << 400;
        QTest::newRow("16-bit stereo after an odd-sized chunk")
            << riff(chunk("fmt ", fmt(1, 2, 44100, 16)) + chunk("LIST", QByteArray(7, 'x')) + chunk("data", samples))
            << QString() << 2 << 44100 << 16 << 400;
        QTest::newRow("extensible PCM") << riff(chunk("fmt ",
                                                    fmt(0xFFFE, 1, 22050, 16) + le16(22) + le16(16) + le32(4) +
                                                        le16(1) + QByteArray(14, '\0')) +
                                               chunk("data", samples))
                                        << QString() << 1 << 22050 << 16 << 400;
        QTest::newRow("cut short, partial frame dropped")
            << riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", samples.left(399), 4000)).left(12 + 24 + 8 + 399)
            << QString() << 2 << 8000 << 16 << 396;
        QTest::newRow("not RIFF") << QByteArray("RIFX0000WAVE") << QStringLiteral("not a RIFF/WAVE file") << 0 << 0 << 0
                                  << 0;
        QTest::newRow("compressed") << riff(chunk("fmt ", fmt(2, 1, 8000, 4)) + chunk("data", samples))
                                    << QStringLiteral("not PCM (format 2)") << 0 << 0 << 0 << 0;
        QTest::newRow("24-bit") << riff(chunk("fmt ", fmt(1, 1, 8000, 24)) + chunk("data", samples))
                                << QStringLiteral("24-bit samples") << 0 << 0 << 0 << 0;
        QTest::newRow("three channels") << riff(chunk("fmt ", fmt(1, 3, 8000, 16)) + chunk("data", samples))
                                        << QStringLiteral("3 channels") << 0 << 0 << 0 << 0;
        QTest::newRow("no data") << riff(chunk("fmt ", fmt(1, 1, 8000, 8))) << QStringLiteral("no data chunk") << 0 << 0
                                 << 0 << 0;
    }

    void parsesPcmWav()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const auto wav = parseWav(file);
        QCOMPARE(wav.error(), error);
        if (!error.isEmpty()) {
            QVERIFY(!wav.ok());
            return;
        }
        QVERIFY(wav.ok());
        QTEST(wav.value().channels, "channels");
        QTEST(wav.value().sampleRate, "rate");
        QTEST(wav.value().bitsPerSample, "bits");
        QTEST(int(wav.value().frames.size()), "frameBytes");
    }

    void deliveredSoundsArePlayable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("credit") << QStringLiteral("s7.wav");
        QTest::newRow("thirty seconds left") << QStringLiteral("s1.wav");
    }

    void deliveredSoundsArePlayable()
    {
        QFETCH(QString, name);
        QFile file(test::sourceDir() + QStringLiteral("/dist/SO/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const auto wav = parseWav(file.readAll());
        QVERIFY2(wav.ok(), qPrintable(wav.error()));
        QVERIFY(!wav.value().frames.isEmpty());
    }

    // The "null" device runs the whole ALSA path without a sound card; "default" has no card on
    // a build machine and must fail quietly. Either way play() only queues.
    void playsOnTheWorkerThread_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("mustPlay");
        QTest::newRow("null device") << QStringLiteral("null") << true;
        QTest::newRow("default device") << QStringLiteral("default") << false;
        QTest::newRow("missing device") << QStringLiteral("hw:97,0") << false;
    }

    void playsOnTheWorkerThread()
    {
        QFETCH(QString, device);
        QFETCH(bool, mustPlay);
        QTemporaryDir dir;
        const QString wavPath = dir.filePath(QStringLiteral("beep.wav"));
        QFile wavFile(wavPath);
        QVERIFY(wavFile.open(QIODevice::WriteOnly));
        wavFile.write(riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", QByteArray(1600, '\0'))));
        wavFile.close();
        const QString missing = dir.filePath(QStringLiteral("missing.wav"));

        QMutex mutex;
        QList<std::pair<QString, bool>> outcomes;
        {
            AlsaSound sound(device);
            sound.setFinishedHandler([&](const QString &path, const Status &outcome) {
                QMutexLocker lock(&mutex);
                outcomes.append({path, outcome.ok()});
            });
            auto finished = [&] {
                QMutexLocker lock(&mutex);
                return outcomes.size();
            };
            sound.play(missing);
            WAIT_COMPARE(finished(), 1);
            sound.play(wavPath);
            WAIT_COMPARE(finished(), 2);
            // Destroyed with a sound queued: the worker must still end.
            sound.play(wavPath);
        }
        QCOMPARE(outcomes.at(0), std::make_pair(missing, false));
        QCOMPARE(outcomes.at(1).first, wavPath);
        if (mustPlay) {
            QVERIFY(outcomes.at(1).second);
        }
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
