#include "admin/Configuracio.h"
#include "admin/console/OptionsPage.h"
#include "admin/console/ReportPage.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/AvisMode.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/CanviIdioma.h"
#include "menus/FormTextsCatalogue.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"
#include "support/TestFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace tavolin;
using namespace tavolin::test;

namespace {

// The shared rig over the given settings file, its clock running; without the language files
// when asked.
struct Kiosk : StartedTerminal
{
    explicit Kiosk(const QByteArray &settings, bool withLanguageFiles = true)
        : StartedTerminal(Options{.settings = settings,
              .beforeStart =
                  [withLanguageFiles](StartedTerminal &rig) {
                      if (!withLanguageFiles) {
                          QDir(rig.folder.filePath(QStringLiteral("controller/idiomes"))).removeRecursively();
                      }
                  },
              .testRunsTheClock = false})
    { }

    TfrmMenuPrincipal &bar() const { return *terminal->menuPrincipal(); }
    QString storedLanguage() const { return terminal->settings().readString(keys::settings, keys::idioma); }
};

QString caption(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        return label->text();
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        return button->text();
    }
    if (auto *group = qobject_cast<const QGroupBox *>(widget)) {
        return group->title();
    }
    return widget->property("text").toString();
}

QString treeItem(const TfrmConfiguracio &console, int index)
{
    return console.ArbreMenu->topLevelItem(index)->text(0);
}

QString child(const QWidget &form, const char *name)
{
    const auto *widget = form.findChild<QWidget *>(QLatin1String(name));
    return widget ? caption(widget) : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

} // namespace

class FormsLocalisationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCaptionIsEmptyWithoutItsFile_data();
    void everyCaptionIsEmptyWithoutItsFile();
    void spanishConsoleAndNoticeScreen();
    void kioskSwitchWritesAtOnceAndReachesTheConsole();
    void consoleFlagLeavesTheKioskLanguage();
    void balloonButtonsFollowTheLanguage_data();
    void balloonButtonsFollowTheLanguage();
};

void FormsLocalisationTest::everyCaptionIsEmptyWithoutItsFile_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("withLanguageFiles");
    QTest::newRow("no idiomes folder") << QByteArray("[settings]\r\nidioma=esp\r\n") << false;
    QTest::newRow("code in capitals") << QByteArray("[settings]\r\nidioma=ESP\r\n") << true;
}

void FormsLocalisationTest::everyCaptionIsEmptyWithoutItsFile()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, withLanguageFiles);
    Kiosk kiosk(settings, withLanguageFiles);
    QVERIFY(kiosk.ready);
    kiosk.bar().show();
    QCOMPARE(kiosk.bar().btnInici->text(), QString());
    QCOMPARE(kiosk.bar().message(QStringLiteral("mp_11")), QString());

    TfrmConfiguracio &console = kiosk.console();
    console.show();
    // Every caption the declaration gives a control of this console is overwritten.
    int checked = 0;
    for (const SectionKeys &section : formTexts(FormId::Configuracio).sections) {
        for (const TextKey &key : section.keys) {
            if (key.target != Target::Caption) {
                continue;
            }
            for (const QString &name : QStringList{key.controlName()} + key.alsoTo) {
                if (const auto *widget = console.findChild<QWidget *>(name)) {
                    QVERIFY2(caption(widget).isEmpty(), qPrintable(name + QStringLiteral(": ") + caption(widget)));
                    ++checked;
                }
            }
        }
    }
    QVERIFY(checked > 40);
    for (int i = 0; i <= 13; ++i) {
        QCOMPARE(treeItem(console, i), QString());
    }
    QCOMPARE(treeItem(console, 14), QStringLiteral("Versión ..."));
    QCOMPARE(console.LCaption->text(), QString()); // the header shows item 0
    QCOMPARE(child(console, "lblDuracio"), QStringLiteral("€"));
    QCOMPARE(console.report().cbEnviament->count(), 4);
    QCOMPARE(console.report().cbEnviament->currentText(), QString());
    QCOMPARE(console.options().MemAvis->toPlainText(), QString());

    kiosk.terminal->avisMode()->show();
    QCOMPARE(kiosk.terminal->avisMode()->MemAvis->toPlainText(), QStringLiteral("\n"));
}

void FormsLocalisationTest::spanishConsoleAndNoticeScreen()
{
    // No "idioma" key: Spanish.
    Kiosk kiosk("[correu]\r\nINDEXPERIODE=1\r\n");
    QVERIFY(kiosk.ready);
    kiosk.bar().show();
    QCOMPARE(kiosk.bar().btnInici->text(), QStringLiteral("Inicio"));
    QVERIFY(!kiosk.bar().message(QStringLiteral("mp_11")).isEmpty());

    TfrmConfiguracio &console = kiosk.console();
    console.show();
    const QString restart = QStringLiteral("Reiniciar el ordenador cada día a las");
    QCOMPARE(console.options().ckReinicia->text(), restart);
    QCOMPARE(console.options().ckReinicia1->text(), restart);
    QCOMPARE(child(console, "lblDuracio"), QStringLiteral("Minutos por €"));
    QCOMPARE(child(console, "lblPsw"), QStringLiteral("Contraseña de administrador"));
    QCOMPARE(treeItem(console, 0), QStringLiteral("Configuración 1 ..."));
    QCOMPARE(console.LCaption->text(), QStringLiteral("Configuración 1 ..."));
    QCOMPARE(console.report().cbEnviament->count(), 4);
    QCOMPARE(console.report().cbEnviament->currentIndex(), 1);
    QCOMPARE(console.report().cbEnviament->currentText(), QStringLiteral("Semanalmente"));
    QVERIFY(console.options().MemAvis->toPlainText().startsWith(QStringLiteral("Con esta opción")));

    // The notice screen keeps an empty first line above its text.
    kiosk.terminal->avisMode()->show();
    QCOMPARE(kiosk.terminal->avisMode()->MemAvis->toPlainText(),
        QStringLiteral("\nTERMINAL FUERA DE SERVICIO. Disculpen las molestias."));
}

void FormsLocalisationTest::kioskSwitchWritesAtOnceAndReachesTheConsole()
{
    Kiosk kiosk("[settings]\r\nidioma=esp\r\n");
    QVERIFY(kiosk.ready);
    kiosk.bar().show();
    const QString spanishMessage = kiosk.bar().message(QStringLiteral("mp_11"));
    QVERIFY(!spanishMessage.isEmpty());

    QStringList backgroundMenuRuns;
    switchKioskLanguage(*kiosk.terminal, QStringLiteral("ale"), [&](const QString &code) {
        // By the time the background menu re-reads its texts, the kiosk's language is the new one.
        QCOMPARE(kiosk.terminal->idiomaActual(), QStringLiteral("ale"));
        backgroundMenuRuns << code;
    });
    QCOMPARE(backgroundMenuRuns, QStringList{QStringLiteral("ale")});
    QCOMPARE(kiosk.storedLanguage(), QStringLiteral("ale"));
    QCOMPARE(kiosk.bar().idiomaActual, QStringLiteral("ale"));
    QCOMPARE(kiosk.bar().btnInici->text(), QStringLiteral("Start"));
    // The longest start caption fits its button at once.
    switchKioskLanguage(*kiosk.terminal, QStringLiteral("fra"), {});
    QCOMPARE(kiosk.bar().btnInici->text(), QStringLiteral("Démarrer"));
    QVERIFY(kiosk.bar().btnInici->sizeHint().width() <= kiosk.bar().btnInici->width());
    switchKioskLanguage(*kiosk.terminal, QStringLiteral("ale"), {});
    // The bar's messages follow at its next showing only.
    QCOMPARE(kiosk.bar().message(QStringLiteral("mp_11")), spanishMessage);
    kiosk.bar().hide();
    kiosk.bar().show();
    QVERIFY(kiosk.bar().message(QStringLiteral("mp_11")) != spanishMessage);

    TfrmConfiguracio &console = kiosk.console();
    console.show();
    QCOMPARE(child(console, "lblPsw"), QStringLiteral("Administratorpasswort"));
    QCOMPARE(treeItem(console, 0), QStringLiteral("Einstellungen 1 ..."));
    QCOMPARE(console.report().cbEnviament->itemText(1), QStringLiteral("Wöchentlich"));
}

void FormsLocalisationTest::consoleFlagLeavesTheKioskLanguage()
{
    Kiosk kiosk("[settings]\r\nidioma=esp\r\n[correu]\r\nINDEXPERIODE=1\r\n");
    QVERIFY(kiosk.ready);
    TfrmConfiguracio &console = kiosk.console();
    console.show();
    QCOMPARE(child(console, "lblPsw"), QStringLiteral("Contraseña de administrador"));

    QVERIFY(console.imgFr);
    console.imgFr->click();
    QCOMPARE(child(console, "lblPsw"), QStringLiteral("Mot de passe administrateur"));
    QCOMPARE(child(console, "lblDuracio"), QStringLiteral("Minutes par €"));
    QCOMPARE(treeItem(console, 0), QStringLiteral("Configuration 1 ..."));
    QCOMPARE(console.report().cbEnviament->currentText(), QStringLiteral("Toutes les semaines"));
    QCOMPARE(treeItem(console, 14), QStringLiteral("Versión ..."));
    QCOMPARE(kiosk.terminal->idiomaActual(), QStringLiteral("esp"));
    QCOMPARE(kiosk.storedLanguage(), QStringLiteral("esp"));
    QCOMPARE(kiosk.bar().btnInici->text(), QStringLiteral("Inicio"));

    console.hide();
    console.show();
    QCOMPARE(child(console, "lblPsw"), QStringLiteral("Contraseña de administrador"));
    QCOMPARE(treeItem(console, 0), QStringLiteral("Configuración 1 ..."));
    QCOMPARE(console.report().cbEnviament->currentText(), QStringLiteral("Semanalmente"));
}

void FormsLocalisationTest::balloonButtonsFollowTheLanguage_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("esp") << QByteArray("esp") << QStringList{u"Sí"_s, u"No"_s, u"Aceptar"_s};
    QTest::newRow("ale") << QByteArray("ale") << QStringList{u"Ja"_s, u"Nein"_s, u"OK"_s};
    QTest::newRow("por") << QByteArray("por") << QStringList{u"Sim"_s, u"Não"_s, u"OK"_s};
    // Without a language file the balloon still has buttons a customer can read.
    QTest::newRow("no file") << QByteArray("cat") << QStringList{u"Yes"_s, u"No"_s, u"OK"_s};
}

void FormsLocalisationTest::balloonButtonsFollowTheLanguage()
{
    QFETCH(QByteArray, code);
    QFETCH(QStringList, buttons);
    Kiosk kiosk("[settings]\r\nidioma=" + code + "\r\n");
    QVERIFY(kiosk.ready);
    kiosk.bar().show();

    QStringList shown;
    auto press = [&](const char *answer) {
        whenModal([&shown, answer](QWidget *balloon) {
            for (const char *name : {"btnYes", "btnNo", "btnOk"}) {
                if (auto *button = balloon->findChild<QPushButton *>(QLatin1String(name))) {
                    shown << button->text();
                }
            }
            balloon->findChild<QPushButton *>(QLatin1String(answer))->click();
        });
    };
    press("btnNo");
    QCOMPARE(kiosk.terminal->asistent().show(MessageKind::Question, u"?"_s, MessageButtons::YesNo), MessageResult::No);
    press("btnOk");
    QCOMPARE(kiosk.terminal->asistent().show(MessageKind::Information, u"!"_s), MessageResult::Ok);
    QCOMPARE(shown, buttons);
}

QTEST_MAIN(FormsLocalisationTest)
#include "tst_forms_localisation.moc"
