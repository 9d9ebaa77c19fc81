/*
 * Exercises the e-mail dialog TfrmEnviaMails against a loopback SMTP server standing in for the
 * operator's mail account. MailRig starts that server, writes a settings file naming it and the
 * sender, builds a test platform with a real CurlMailer, then a Terminal and the form, and calls
 * FormShow; ready becomes true only when every step succeeded. send and attach press the dialog's
 * buttons while a handler registered through whenModal reads the balloon's text and presses its OK
 * button. The tests cover the fixed sender, the catalogue captions, the file picker's start
 * folder, attachment size limits, one message per recipient, rejected input, partial delivery and
 * a UTF-8 subject over STARTTLS.
 */
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localitzacio.h"
#include "platform/linux/CurlMailer.h"
#include "services/EnviaMail.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/SmtpServer.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tavolin;
using tavolin::test::SmtpServer;

namespace {

// Repeatable bytes in the range 0 to 255 (the same seed always gives the same array), so a
// delivered attachment can be compared byte for byte.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &b : bytes) {
        b = char(generator.bounded(256));
    }
    return bytes;
}

// A terminal (not started: the dialog needs its settings, language, balloon and mailer) and a
// loopback SMTP server as the operator's account.
struct MailRig
{
    // An early return leaves ready false and platform, terminal and form null; every test checks
    // ready first and prints server.error().
    explicit MailRig(const SmtpServer::Options &options = {}, const QString &caFile = {})
        : server(folder.path(), options)
    {
        if (!server.start() || !test::installDeliveredFiles(folder)) {
            return;
        }
        // The settings use CRLF line ends; idioma=esp selects the Spanish texts that text() looks
        // up.
        const QByteArray settings = "[settings]\r\nidioma=esp\r\ntxtMailServerAddr=" + server.address().toUtf8() +
            "\r\ntxtMailRemitente=kiosk@tavolin.test\r\n";
        folder.write(QStringLiteral("controller/infoTavolin.ini"), settings);
        platform = std::make_unique<test::TestPlatform>(folder);
        CurlMailerSettings mail;
        mail.caFile = caFile;
        mail.connectTimeoutMsecs = 5000;
        mail.responseTimeoutMsecs = 15000;
        // The platform's mailer is replaced by a real CurlMailer; caFile lets the STARTTLS test
        // trust its own certificate authority.
        platform->platform->mailer = std::make_unique<CurlMailer>(mail);
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *platform->platform);
        form = std::make_unique<TfrmEnviaMails>(*terminal);
        form->FormShow();
        ready = true;
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        // Written below home/desktop in the test folder; the path returned is the one the
        // customer's desktop folder resolves to.
        folder.write(QStringLiteral("home/desktop/") + name, bytes);
        return folder.desktopFolder() + QLatin1Char('/') + name;
    }

    // Clicks "Enviar" and waits for the outcome's balloon; returns its text.
    QString send()
    {
        // Shared so the text the handler stores is still valid when send reads it.
        auto shown = std::make_shared<QString>();
        test::whenModal([shown](QWidget *balloon) {
            if (auto *text = balloon->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                *shown = text->text();
            }
            if (auto *ok = balloon->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                ok->click();
            }
        });
        // The spy exists before the click in case the signal is emitted during it; only if nothing
        // has arrived yet does it wait, up to 30 seconds.
        QSignalSpy finished(form.get(), &TfrmEnviaMails::sendingFinished);
        form->btnEnviar->click();
        if (finished.isEmpty() && !finished.wait(30000)) {
            return QStringLiteral("(no outcome)");
        }
        return *shown;
    }

    // Adds the picker's text as an attachment. With `refusal` a balloon is expected and its text
    // returned; without, none may show.
    QString attach(const QString &pickerText, bool refusal = false)
    {
        // Without refusal no handler is registered and the result is always an empty string.
        auto shown = std::make_shared<QString>();
        if (refusal) {
            test::whenModal([shown](QWidget *balloon) {
                if (auto *text = balloon->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                    *shown = text->text();
                }
                if (auto *ok = balloon->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                    ok->click();
                }
            });
        }
        // The path is typed into the picker field directly, skipping the file dialog.
        form->FitAdjunts->setText(pickerText);
        form->btnAdjuntar->click();
        return *shown;
    }

    // Expected balloon texts come from the MsgBox_enviamails section of the Spanish catalogue, so
    // the tests do not hard-code wording.
    QString text(const QString &key) const
    {
        return LanguageTexts::forLanguage(folder.controllerFolder(), QStringLiteral("esp"))
            .text(QStringLiteral("MsgBox_enviamails"), key);
    }

    test::TestFolder folder;
    SmtpServer server;
    std::unique_ptr<test::TestPlatform> platform;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<TfrmEnviaMails> form;
    bool ready = false;
};

} // namespace

class TestEnviaMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void senderIsTheOperatorsAndCannotBeChanged()
    {
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        QCOMPARE(rig.form->txtRemitente->text(), QStringLiteral("kiosk@tavolin.test"));
        QVERIFY(rig.form->txtRemitente->isReadOnly());
        // The sender field must be both read-only and disabled.
        QVERIFY(!rig.form->txtRemitente->isEnabled());
        QVERIFY(rig.form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(rig.form->lblCaption->text(), QStringLiteral("Enviar correo electrónico"));
    }

    void everyCaptionHasItsControl()
    {
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        const LanguageTexts esp = LanguageTexts::forLanguage(rig.folder.controllerFolder(), QStringLiteral("esp"));
        int captions = 0;
        // Walks every caption key in this form's catalogue entry, finds the widget it names and
        // compares its text as a label or a button; the total must be 14.
        for (const SectionKeys &section : formTexts(FormId::EnviaMails).sections) {
            for (const TextKey &key : section.keys) {
                if (key.target != Target::Caption) {
                    continue;
                }
                ++captions;
                QWidget *control = rig.form->findChild<QWidget *>(key.controlName());
                QVERIFY2(control, qPrintable(key.controlName()));
                const QString expected = esp.text(section.section, key.key);
                QVERIFY(!expected.isEmpty());
                const QString shown = qobject_cast<QLabel *>(control)
                    ? qobject_cast<QLabel *>(control)->text()
                    : qobject_cast<QAbstractButton *>(control)->text();
                QCOMPARE(shown, expected);
            }
        }
        QCOMPARE(captions, 14);
    }

    // Qt's own dialog (not an outside portal program), opening in the customer's desktop folder.
    void pickerStartsOnTheDesktop()
    {
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        const QString file = rig.writeFile(QStringLiteral("carta.txt"), "Hola");
        auto seen = std::make_shared<QString>();
        // Any modal other than a file dialog is closed. Only Qt's non-native dialog has the file
        // selected and accepted; a native one is rejected, so the field stays empty and the
        // comparison fails.
        test::whenModal([seen, file](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            *seen = dialog->directory().absolutePath();
            if (dialog->testOption(QFileDialog::DontUseNativeDialog)) {
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        rig.form->btnFitAdjunts->click();
        QCOMPARE(*seen, QDir(rig.folder.desktopFolder()).absolutePath());
        QCOMPARE(rig.form->FitAdjunts->text(), file);
    }

    void attachmentsUpToTheLimit()
    {
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        // 5,120,000 bytes is accepted, one byte more is refused with rs_3, an empty file is
        // accepted, and a missing file or a folder is refused with rs_4.
        const QString limit = rig.writeFile(QStringLiteral("limit.bin"), QByteArray(5'120'000, 'x'));
        const QString over = rig.writeFile(QStringLiteral("over.bin"), QByteArray(5'120'001, 'x'));
        const QString empty = rig.writeFile(QStringLiteral("empty.txt"), QByteArray());

        // Surrounding quotes are accepted and removed: the final list holds limit without them.
        QCOMPARE(rig.attach(QLatin1Char('"') + limit + QLatin1Char('"')), QString());
        QCOMPARE(rig.attach(empty), QString());
        QCOMPARE(rig.attach(over, true), rig.text(QStringLiteral("rs_3")));
        // Makes sure the refusal comparison cannot pass merely because both texts are empty.
        QVERIFY(!rig.text(QStringLiteral("rs_3")).isEmpty());
        QCOMPARE(rig.attach(rig.folder.desktopFolder() + QStringLiteral("/gone.txt"), true),
            rig.text(QStringLiteral("rs_4")));
        QCOMPARE(rig.attach(rig.folder.desktopFolder(), true), rig.text(QStringLiteral("rs_4")));
        QCOMPARE(rig.form->attachments(), (QStringList{limit, empty}));

        rig.form->btnBorrar->click();
        QVERIFY(rig.form->attachments().isEmpty());
    }

    void oneMessagePerRecipientWithEveryAttachment()
    {
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        // The large attachment is exactly at the limit and random, so any corruption in encoding
        // would show.
        const QByteArray big = randomBytes(5'120'000, 1);
        const QByteArray small = "Hola\r\n";
        QCOMPARE(rig.attach(rig.writeFile(QStringLiteral("foto.jpg"), big)), QString());
        QCOMPARE(rig.attach(rig.writeFile(QStringLiteral("nota.txt"), small)), QString());
        // The padded name and subject are trimmed and joined as "Ana - Hola"; the body's LF line
        // ends arrive as CRLF.
        rig.form->txtNomRemitent->setText(QStringLiteral("  Ana "));
        rig.form->txtAsunto->setText(QStringLiteral(" Hola"));
        rig.form->txtCos->setPlainText(QStringLiteral("Un saludo\ndesde el cibercafé"));
        const QStringList recipients{QStringLiteral("a@example.com"), QStringLiteral("b@example.com"),
            QStringLiteral("c@example.com"), QStringLiteral("d@example.com")};
        rig.form->txtDestinatario->setText(recipients.at(0));
        rig.form->txtDestinatario2->setText(recipients.at(1));
        rig.form->txtDestinatario3->setText(recipients.at(2));
        rig.form->txtDestinatario4->setText(recipients.at(3));

        // While the messages go out the dialog cannot send again or be left.
        QTimer::singleShot(0, rig.form.get(), [&rig]() {
            QVERIFY(!rig.form->btnEnviar->isEnabled());
            QVERIFY(!rig.form->btnSortir->isEnabled());
        });
        QCOMPARE(rig.send(), rig.text(QStringLiteral("rs_1")));
        QVERIFY(rig.form->btnEnviar->isEnabled());
        // The progress bar is back at 0 once sending ends.
        QCOMPARE(rig.form->BarProgres->value(), 0);

        const auto received = rig.server.messages();
        // One message per recipient, in field order, each addressed only to its own recipient.
        QCOMPARE(received.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const auto &mail = received.at(i);
            QCOMPARE(mail.to, QStringList{recipients.at(i)});
            QCOMPARE(mail.from, QStringLiteral("kiosk@tavolin.test"));
            QCOMPARE(mail.subject, QStringLiteral("Ana - Hola"));
            QCOMPARE(mail.text, QStringLiteral("Un saludo\r\ndesde el cibercafé"));
            QCOMPARE(mail.attachments.size(), 2);
            QCOMPARE(mail.attachments.at(0).first, QStringLiteral("foto.jpg"));
            QVERIFY(mail.attachments.at(0).second == big);
            QVERIFY(mail.attachments.at(1).second == small);
        }
        // The fields stay as they were, ready for another message.
        QCOMPARE(rig.form->txtDestinatario4->text(), recipients.at(3));
        QCOMPARE(rig.form->attachments().size(), 2);
    }

    void nothingSentWithoutSenderOrRecipient_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("name");
        // Rows: empty sender, whitespace-only recipient, CR LF in the name (which could forge a
        // Bcc header) and a BEL character in the name; each must give rs_2 and reach no server.
        QTest::newRow("no sender") << QString() << QStringLiteral("a@example.com") << QStringLiteral("Ana");
        QTest::newRow("no recipient") << QStringLiteral("kiosk@tavolin.test") << QStringLiteral("   ")
                                      << QStringLiteral("Ana");
        QTest::newRow("CR LF in the name") << QStringLiteral("kiosk@tavolin.test") << QStringLiteral("a@example.com")
                                           << QStringLiteral("Ana\r\nBcc: evil@example.com");
        QTest::newRow("control character in the name")
            << QStringLiteral("kiosk@tavolin.test") << QStringLiteral("a@example.com") << QStringLiteral("Ana\x07");
    }

    void nothingSentWithoutSenderOrRecipient()
    {
        QFETCH(QString, sender);
        QFETCH(QString, recipient);
        QFETCH(QString, name);
        MailRig rig;
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        // setText still works on the read-only field, which lets the test clear the sender.
        rig.form->txtRemitente->setText(sender);
        // The recipient goes in the third field, so any recipient field counts.
        rig.form->txtDestinatario3->setText(recipient);
        rig.form->txtNomRemitent->setText(name);
        rig.form->txtAsunto->setText(QStringLiteral("Hola"));
        QCOMPARE(rig.send(), rig.text(QStringLiteral("rs_2")));
        QCOMPARE(rig.server.count(), 0);
    }

    void anyRefusalIsReported()
    {
        MailRig rig({.refuse = {QStringLiteral("gone@example.com")}});
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        rig.form->txtDestinatario->setText(QStringLiteral("gone@example.com"));
        rig.form->txtDestinatario2->setText(QStringLiteral("here@example.com"));
        rig.form->txtDestinatario3->setText(QStringLiteral("not an address"));
        QCOMPARE(rig.send(), rig.text(QStringLiteral("rs_2")));
        QCOMPARE(rig.server.count(), 1);
        QCOMPARE(rig.server.messages().first().to, QStringList{QStringLiteral("here@example.com")});
    }

    void utf8SubjectOverStartTls()
    {
        QTemporaryDir dir;
        const QString certificates = dir.path();
        QString error;
        // Creates ca.pem, server.pem and server.key in the temporary folder, or fills error.
        QVERIFY2(test::makeTestCertificates(certificates, &error), qPrintable(error));
        MailRig rig({.certificate = certificates + QStringLiteral("/server.pem"),
                        .key = certificates + QStringLiteral("/server.key")},
            certificates + QStringLiteral("/ca.pem"));
        QVERIFY2(rig.ready, qPrintable(rig.server.error()));
        // The certificate names "localhost".
        rig.folder.write(QStringLiteral("controller/infoTavolin.ini"),
            "[settings]\r\ntxtMailServerAddr=localhost:" + QByteArray::number(rig.server.port()) +
                "\r\ntxtMailRemitente=kiosk@tavolin.test\r\n");
        rig.form->txtNomRemitent->setText(QStringLiteral("Núria"));
        rig.form->txtAsunto->setText(QStringLiteral("¿Quedamos mañana? Ünïcödé 😀 – €"));
        rig.form->txtDestinatario->setText(QStringLiteral("a@example.com"));
        QCOMPARE(rig.send(), rig.text(QStringLiteral("rs_1")));
        const auto received = rig.server.messages();
        QCOMPARE(received.size(), 1);
        // The server must have seen the session upgraded to TLS.
        QVERIFY(received.first().tls);
        // The subject keeps non-ASCII letters, an emoji outside the Basic Multilingual Plane and
        // the euro sign intact after the name is prefixed.
        QCOMPARE(received.first().subject, QStringLiteral("Núria - ¿Quedamos mañana? Ünïcödé 😀 – €"));
    }
};

QTEST_MAIN(TestEnviaMail)
#include "tst_enviamail.moc"
