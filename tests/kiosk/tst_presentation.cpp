// The idle presentation on a running terminal: the presentation tick shows it only when the
// terminal is idle, the pictures follow one another, the flags switch the show's language, a
// coin closes it in the tick that credits it, and the slide show falls back to the pictures.

#include "admin/Configuracio.h"
#include "kiosk/AvisMode.h"
#include "kiosk/IdlePresentation.h"
#include "kiosk/InfoHappyHour.h"
#include "kiosk/PowerPoint.h"
#include "kiosk/Presentacio.h"
#include "support/ModalHelper.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// `count` pictures of one colour each in a picture folder of the controller.
bool writePictures(const StartedTerminal &rig, const QString &pictureFolder, int count, QSize size = QSize(320, 240))
{
    const QString folder = rig.folder.controllerFolder() + u'/' + pictureFolder + u"/imatges1024";
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (int n = 1; n <= count; ++n) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n * 40) % 360, 200, 220));
        if (!image.save(folder + QStringLiteral("/image%1.jpg").arg(n), "JPG")) {
            return false;
        }
    }
    return true;
}

QByteArray settingsWith(const QByteArray &lines)
{
    return "[settings]\r\ndura=30\r\nMoneda=\x80\r\nidioma=esp\r\n" + lines;
}

} // namespace

class PresentationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickShowsThePicturesOnlyOnAnIdleTerminal_data();
    void tickShowsThePicturesOnlyOnAnIdleTerminal();
    void picturesStepAndAMissingOneKeepsTheLast_data();
    void picturesStepAndAMissingOneKeepsTheLast();
    void flagsSwitchTheShowsLanguageOnly_data();
    void flagsSwitchTheShowsLanguageOnly();
    void aCoinClosesTheShowAndIsCreditedInTheSameTick();
    void slideShowPlaysOrFallsBackToThePictures_data();
    void slideShowPlaysOrFallsBackToThePictures();
    void serviceCodeOnlyClosesARunningSlideShow();
    void happyHourScreenShowsTheSavedBandsOfTheModeOn_data();
    void happyHourScreenShowsTheSavedBandsOfTheModeOn();
};

void PresentationTest::tickShowsThePicturesOnlyOnAnIdleTerminal_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("shows");
    QTest::newRow("idle") << "idle" << true;
    QTest::newRow("credit") << "credit" << false;
    QTest::newRow("start menu") << "start menu" << false;
    QTest::newRow("notice") << "notice" << false;
}

void PresentationTest::tickShowsThePicturesOnlyOnAnIdleTerminal()
{
    QFETCH(QString, state);
    QFETCH(bool, shows);
    StartedTerminal rig(settingsWith({}));
    QVERIFY(rig.ready);
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_esp"), 8));
    if (state == QLatin1String("credit")) {
        rig.bar->setRemainingTime(60000);
    } else if (state == QLatin1String("start menu")) {
        rig.bar->setRemainingTime(60000);
        rig.terminal->toggleStartMenu();
        rig.bar->setRemainingTime(0);
    } else if (state == QLatin1String("notice")) {
        rig.terminal->showOutOfServiceNotice(true);
    }

    bool shown = false;
    bool timersStopped = false;
    int picture = 0;
    whenModal(
        [&](QWidget *modal) {
            auto *video = qobject_cast<TfrmVideo *>(modal);
            shown = video != nullptr;
            timersStopped = !rig.bar->TmMostraPresentacio_->isActive() && !rig.bar->TmMostraFormularis->isActive();
            if (video) {
                picture = video->pictureShown();
                video->btnIniciClick();
            }
        },
        shows ? ProcessWaitMsecs : 1000);
    rig.bar->TmMostraPresentacio_Timer();
    QCOMPARE(shown, shows);
    if (shows) {
        QVERIFY(timersStopped);
        QCOMPARE(picture, 1);
        // The form is gone and both timers run again.
        QVERIFY(!rig.bar->presentation().isShowing());
        QVERIFY(rig.bar->TmMostraPresentacio_->isActive());
        QVERIFY(rig.bar->TmMostraFormularis->isActive());
    }
}

void PresentationTest::picturesStepAndAMissingOneKeepsTheLast_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("eight") << 8 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    QTest::newRow("five") << 5 << QList<int>{1, 2, 3, 4, 5, 5, 5, 5};
}

void PresentationTest::picturesStepAndAMissingOneKeepsTheLast()
{
    QFETCH(int, available);
    QFETCH(QList<int>, shown);
    StartedTerminal rig(settingsWith({}));
    QVERIFY(rig.ready);
    // Larger than the screen: the show keeps them only at the screen's size.
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_esp"), available, QSize(2048, 1536)));
    TfrmVideo video(*rig.terminal);
    video.show();
    QList<int> seen{video.pictureShown()};
    while (seen.size() < shown.size()) {
        video.TmPasaImatgeTimer();
        seen.append(video.pictureShown());
    }
    QCOMPARE(seen, shown);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize held = video.imgPresentacio->pixmap().size();
    QVERIFY2(held.width() <= screen.width() && held.height() <= screen.height(),
        qPrintable(QStringLiteral("%1x%2").arg(held.width()).arg(held.height())));
    video.FormClose();
}

void PresentationTest::flagsSwitchTheShowsLanguageOnly_data()
{
    QTest::addColumn<QByteArray>("dura");
    QTest::addColumn<QString>("spanish");
    QTest::addColumn<QString>("german");
    // The minutes are the console's field as it shows them.
    QTest::newRow("30 minutes") << QByteArray("30") << QStringLiteral("Precio por hora = 2,00 € / 1 € = 30,0 min.")
                                << QStringLiteral("Preis pro Stunde = 2,00 € / 1 € = 30,0 min.");
    // No price can be worked out: the line says so instead of failing.
    QTest::newRow("0 minutes") << QByteArray("0") << QStringLiteral("Precio por hora = - € / 1 € = 0,0 min.")
                               << QStringLiteral("Preis pro Stunde = - € / 1 € = 0,0 min.");
}

void PresentationTest::flagsSwitchTheShowsLanguageOnly()
{
    QFETCH(QByteArray, dura);
    QFETCH(QString, spanish);
    QFETCH(QString, german);
    StartedTerminal rig("[settings]\r\ndura=" + dura + "\r\nMoneda=\x80\r\nidioma=esp\r\n");
    QVERIFY(rig.ready);
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_esp"), 8));
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_ale"), 8));
    QStringList loaded;
    TfrmVideo video(*rig.terminal);
    video.onPictureShown = [&loaded](const QString &path) {
        loaded.append(path);
    };
    video.show();
    QCOMPARE(video.lblPreuPerHora->text(), spanish);
    QTest::mouseClick(video.imgAle, Qt::LeftButton);
    QCOMPARE(video.showLanguage(), QStringLiteral("ale"));
    QCOMPARE(video.lblPreuPerHora->text(), german);
    // The German picture came at once, the next one after the Spanish first.
    QCOMPARE(loaded.size(), 2);
    QVERIFY2(
        loaded.last().endsWith(QStringLiteral("/presentacio_ale/imatges1024/image2.jpg")), qPrintable(loaded.last()));
    // The kiosk keeps its language.
    QCOMPARE(rig.terminal->idiomaActual(), QStringLiteral("esp"));
    QCOMPARE(rig.setting(keys::idioma), QStringLiteral("esp"));
    video.FormClose();
}

void PresentationTest::aCoinClosesTheShowAndIsCreditedInTheSameTick()
{
    StartedTerminal rig(settingsWith({}));
    QVERIFY(rig.ready);
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_esp"), 8));
    bool showing = false;
    bool closedInTheTick = false;
    QString labelAfterTick;
    whenModal([&](QWidget *modal) {
        auto *video = qobject_cast<TfrmVideo *>(modal);
        showing = video && video->isVisible();
        if (!rig.send("A0101B")) {
            return;
        }
        rig.tick();
        closedInTheTick = video && !video->isVisible();
        labelAfterTick = rig.label();
    });
    rig.bar->TmMostraPresentacio_Timer();
    QVERIFY(showing);
    QVERIFY(closedInTheTick);
    QCOMPARE(labelAfterTick, QStringLiteral("00:03:00"));
    QVERIFY(!rig.bar->presentation().isShowing());
    QCOMPARE(rig.setting(keys::contaconexions), QStringLiteral("1"));
}

void PresentationTest::slideShowPlaysOrFallsBackToThePictures_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("slideShow");
    QTest::newRow("plays") << true << true << true;
    QTest::newRow("no file") << false << true << false;
    QTest::newRow("program does not start") << true << false << false;
}

void PresentationTest::slideShowPlaysOrFallsBackToThePictures()
{
    QFETCH(bool, file);
    QFETCH(bool, starts);
    QFETCH(bool, slideShow);
    StartedTerminal rig(settingsWith("ckPresentacioPW=1\r\n"));
    QVERIFY(rig.ready);
    QVERIFY(writePictures(rig, QStringLiteral("presentacio_esp"), 8));
    const QString show = rig.folder.controllerFolder() + QStringLiteral("/presentacio_esp/presentacio.odp");
    if (file) {
        QVERIFY(rig.folder.write(QStringLiteral("controller/presentacio_esp/presentacio.odp"), "odp"));
    }
    if (!starts) {
        rig.test->shell->failing.append(QStringLiteral("libreoffice"));
    }
    QString shown;
    QString label;
    whenModal([&](QWidget *modal) {
        shown = QString::fromLatin1(modal->metaObject()->className());
        // A coin closes either show.
        if (rig.send("A0101B")) {
            rig.tick();
            label = rig.label();
        }
    });
    rig.bar->TmMostraPresentacio_Timer();
    QCOMPARE(shown, slideShow ? QStringLiteral("tavolin::TfrmPWPoint") : QStringLiteral("tavolin::TfrmVideo"));
    QCOMPARE(label, QStringLiteral("00:03:00"));
    const QList<QStringList> expected{{QStringLiteral("libreoffice"), QStringLiteral("--show"), show}};
    QCOMPARE(rig.test->shell->commands, slideShow ? expected : QList<QStringList>{});
    QVERIFY(!rig.bar->presentation().isShowing());
}

void PresentationTest::serviceCodeOnlyClosesARunningSlideShow()
{
    StartedTerminal rig(settingsWith("ckPresentacioPW=1\r\n"));
    QVERIFY(rig.ready);
    QVERIFY(rig.folder.write(QStringLiteral("controller/presentacio_esp/presentacio.odp"), "odp"));
    bool closed = false;
    whenModal([&](QWidget *modal) {
        auto *show = qobject_cast<TfrmPWPoint *>(modal);
        if (show && rig.send("A0099B")) {
            rig.tick();
            closed = !show->isVisible();
        }
    });
    rig.bar->TmMostraPresentacio_Timer();
    QVERIFY(closed);
    // The console did not open: no modal window is left and the console never showed.
    QVERIFY(!rig.terminal->configuracio()->isShowing());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void PresentationTest::happyHourScreenShowsTheSavedBandsOfTheModeOn_data()
{
    QTest::addColumn<QByteArray>("modes");
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("amounts");
    QTest::newRow("both off") << QByteArray("rbBonificacioHoras=0\r\nrbBonificacioMonedes=0\r\n") << false << false;
    QTest::newRow("hours on") << QByteArray("rbBonificacioHoras=1\r\nrbBonificacioMonedes=0\r\n") << true << false;
    QTest::newRow("amounts on") << QByteArray("rbBonificacioHoras=0\r\nrbBonificacioMonedes=1\r\n") << false << true;
    // Only an exact 1 switches a mode on; with both on, hours win.
    QTest::newRow("not exactly 1") << QByteArray("rbBonificacioHoras=-1\r\nrbBonificacioMonedes= 1\r\n") << false
                                   << false;
    QTest::newRow("both on") << QByteArray("rbBonificacioHoras=1\r\nrbBonificacioMonedes=1\r\n") << true << false;
}

void PresentationTest::happyHourScreenShowsTheSavedBandsOfTheModeOn()
{
    QFETCH(QByteArray, modes);
    QFETCH(bool, hours);
    QFETCH(bool, amounts);
    StartedTerminal rig("[settings]\r\ndura=30\r\nidioma=ang\r\n" + modes +
        "datHoraInici1=17:00:00\r\ndatHoraFi1=19:30:00\r\nrxBonHora1=10,5\r\n"
        "rxMonInici2=2\r\nrxMonFi2=5\r\nrxBonMon2=20\r\n");
    QVERIFY(rig.ready);
    // The bar's picture opens the screen modally; the timers it stops run again afterwards.
    QPointer<TfrmInfoHappyHour> opened;
    QStringList texts;
    whenModal([&](QWidget *modal) {
        auto *screen = qobject_cast<TfrmInfoHappyHour *>(modal);
        opened = screen;
        if (!screen) {
            return;
        }
        texts = {screen->lblBonHores->title(), screen->lblBonMonedes->title(),
            screen->findChild<QLabel *>(QStringLiteral("lblHoraInici1"))->text(),
            screen->findChild<QLabel *>(QStringLiteral("lblBonMon4"))->text(), screen->datHoraInici[0]->text(),
            screen->datHoraFi[0]->text(), screen->rxBonHora[0]->text(), screen->datHoraInici[3]->text(),
            screen->rxMonInici[1]->text(), screen->rxMonFi[1]->text(), screen->rxBonMon[1]->text(),
            screen->rxBonMon[0]->text()};
        QTest::mouseClick(screen->btnSortir, Qt::LeftButton);
    });
    rig.bar->GifHappyHourClick();
    QVERIFY(opened.isNull()); // freed when it closed
    QCOMPARE(texts.size(), 12);
    // The console's own captions, in the kiosk's language.
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(!texts[i].isEmpty(), qPrintable(QString::number(i)));
    }
    const QString none;
    QCOMPARE(texts[4], hours ? QStringLiteral("17:00:00") : none);
    QCOMPARE(texts[5], hours ? QStringLiteral("19:30:00") : none);
    QCOMPARE(texts[6], hours ? QStringLiteral("10,5") : none);
    // A band left unset reads as zero in the mode that is on.
    QCOMPARE(texts[7], hours ? QStringLiteral("00:00:00") : none);
    QCOMPARE(texts[8], amounts ? QStringLiteral("2") : none);
    QCOMPARE(texts[9], amounts ? QStringLiteral("5") : none);
    QCOMPARE(texts[10], amounts ? QStringLiteral("20") : none);
    QCOMPARE(texts[11], amounts ? QStringLiteral("0") : none);
    QVERIFY(rig.bar->TmMostraPresentacio_->isActive());
}

QTEST_MAIN(PresentationTest)
#include "tst_presentation.moc"
