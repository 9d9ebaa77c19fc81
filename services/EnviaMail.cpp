/*
 * Builds the customer's mail form and sends what is typed as one message per filled recipient
 * field, each with the same sender, subject, text and attachments. An attachment is checked by
 * size before it joins the list. Sending reads the operator's account from the settings, hands
 * every message to the platform mailer and counts the answers. m_pending, m_messages, m_answered
 * and m_allAccepted are shared by the send loop and the two callbacks: the bar follows each
 * message's progress, and the outcome is shown and signalled only after the last answer.
 */
#include "services/EnviaMail.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "common/SettingsKeys.h"
#include "common/funcions.h"
#include "kiosk/Asistent.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/MailFormat.h"
#include "platform/Platform.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEnviaMail, "tavolin.enviamail")

namespace tavolin {

namespace {

// Keys into the localised texts, read through message(); each names an outcome that showMessage()
// shows.
const QString Sent = QStringLiteral("rs_1");
const QString NotSent = QStringLiteral("rs_2");
const QString TooLarge = QStringLiteral("rs_3");
const QString Missing = QStringLiteral("rs_4");

// The bar runs from 0 to this value for the whole send, so each message covers this value divided
// by the message count.
constexpr int ProgressSteps = 1000;

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(254);
    return edit;
}

} // namespace

// Removes at most one quote at each end and keeps inner ones; a text of a single double quote
// becomes empty, because after the first removal nothing is left for the second test.
QString TfrmEnviaMails::stripQuotes(const QString &text)
{
    QString path = text;
    if (path.startsWith(QLatin1Char('"'))) {
        path.remove(0, 1);
    }
    if (path.endsWith(QLatin1Char('"'))) {
        path.chop(1);
    }
    return path;
}

// A negative size from MidaFitxer is taken as a missing file; otherwise only a size strictly above
// the limit is refused.
TfrmEnviaMails::AttachmentCheck TfrmEnviaMails::checkAttachment(const QString &path)
{
    const qint64 size = MidaFitxer(path);
    if (size < 0) {
        return AttachmentCheck::Missing;
    }
    return size > MaxAttachmentBytes ? AttachmentCheck::TooLarge : AttachmentCheck::Accepted;
}

TfrmEnviaMails::TfrmEnviaMails(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmEnviaMails"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#frmEnviaMails { border: 1px solid #4a6984; }"));

    auto *layout = new QVBoxLayout(this);
    lblCaption = label(this, "lblCaption", QStringLiteral("Enviar correo"));
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSize(captionFont.pointSize() + 2);
    lblCaption->setFont(captionFont);
    layout->addWidget(lblCaption);

    auto *grid = new QGridLayout;
    txtRemitente = lineEdit(this, "txtRemitente");
    // Read-only and disabled: FormShow() fills in the operator's address from the settings, and
    // the customer cannot type a sender of their own.
    txtRemitente->setReadOnly(true);
    txtRemitente->setEnabled(false);
    txtNomRemitent = lineEdit(this, "txtNomRemitent");
    txtNomRemitent->setMaxLength(100);
    txtDestinatario = lineEdit(this, "txtDestinatario");
    txtDestinatario2 = lineEdit(this, "txtDestinatario2");
    txtDestinatario3 = lineEdit(this, "txtDestinatario3");
    txtDestinatario4 = lineEdit(this, "txtDestinatario4");
    txtAsunto = lineEdit(this, "txtAsunto");
    txtAsunto->setMaxLength(200);
    int row = 0;
    const auto addRow = [&](QLabel *caption, QWidget *field) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(label(this, "lblRemitent", QStringLiteral("Remitente")), txtRemitente);
    addRow(label(this, "lblNomRemitent", QStringLiteral("Su nombre")), txtNomRemitent);
    addRow(label(this, "lblDestinatari", QStringLiteral("Destinatario")), txtDestinatario);
    addRow(label(this, "lblDestinatari2", QStringLiteral("Destinatario 2")), txtDestinatario2);
    addRow(label(this, "lblDestinatari3", QStringLiteral("Destinatario 3")), txtDestinatario3);
    addRow(label(this, "lblDestinatari4", QStringLiteral("Destinatario 4")), txtDestinatario4);
    addRow(label(this, "lblAsumpte", QStringLiteral("Asunto")), txtAsunto);
    layout->addLayout(grid);

    layout->addWidget(label(this, "lblTexte", QStringLiteral("Texto")));
    txtCos = new QPlainTextEdit(this);
    txtCos->setObjectName(QStringLiteral("txtCos"));
    layout->addWidget(txtCos, 1);

    layout->addWidget(label(this, "lblFitAdjunts", QStringLiteral("Archivo")));
    auto *picker = new QHBoxLayout;
    FitAdjunts = lineEdit(this, "FitAdjunts");
    FitAdjunts->setMaxLength(4096);
    btnFitAdjunts = new QToolButton(this);
    btnFitAdjunts->setObjectName(QStringLiteral("btnFitAdjunts"));
    btnFitAdjunts->setText(QStringLiteral("..."));
    btnAdjuntar = new QPushButton(QStringLiteral("Adjuntar"), this);
    btnAdjuntar->setObjectName(QStringLiteral("btnAdjuntar"));
    btnBorrar = new QPushButton(QStringLiteral("Borrar"), this);
    btnBorrar->setObjectName(QStringLiteral("btnBorrar"));
    picker->addWidget(FitAdjunts, 1);
    picker->addWidget(btnFitAdjunts);
    picker->addWidget(btnAdjuntar);
    picker->addWidget(btnBorrar);
    layout->addLayout(picker);

    layout->addWidget(label(this, "lblAdjuntar", QStringLiteral("Adjuntos")));
    LstAdjunts = new QListWidget(this);
    LstAdjunts->setObjectName(QStringLiteral("LstAdjunts"));
    LstAdjunts->setMaximumHeight(90);
    layout->addWidget(LstAdjunts);
    BarProgres = new QProgressBar(this);
    BarProgres->setObjectName(QStringLiteral("BarProgres"));
    BarProgres->setRange(0, ProgressSteps);
    BarProgres->setValue(0);
    BarProgres->setTextVisible(false);
    layout->addWidget(BarProgres);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnEnviar = new QPushButton(QStringLiteral("&Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnSortir = new QPushButton(QStringLiteral("&Salir"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));
    buttons->addWidget(btnEnviar);
    buttons->addWidget(btnSortir);
    layout->addLayout(buttons);
    resize(560, 620);

    connect(btnAdjuntar, &QPushButton::clicked, this, &TfrmEnviaMails::btnAdjuntarClick);
    connect(btnBorrar, &QPushButton::clicked, this, &TfrmEnviaMails::btnBorrarClick);
    connect(btnEnviar, &QPushButton::clicked, this, &TfrmEnviaMails::btnEnviarClick);
    connect(btnSortir, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFitAdjunts, &QToolButton::clicked, this, &TfrmEnviaMails::btnFitAdjuntsClick);

    // Called last, once every child widget and its object name exist; message() looks keys up in
    // the returned texts.
    m_texts = localise(this, formTexts(FormId::EnviaMails), terminal.controllerFolder(), terminal.idiomaActual());
}

// FormShow() runs before the base show, so the sender is read again from the settings at each
// opening and a changed setting appears the next time.
void TfrmEnviaMails::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    centreOnScreen(*this);
}

void TfrmEnviaMails::FormShow()
{
    txtRemitente->setText(m_terminal.settings().readString(keys::settings, keys::txtMailRemitente));
}

QString TfrmEnviaMails::message(const QString &key) const
{
    return m_texts.value(key);
}

void TfrmEnviaMails::showMessage(const QString &key)
{
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    asistent.show(MessageKind::Information, message(key));
}

QStringList TfrmEnviaMails::attachments() const
{
    QStringList paths;
    for (int i = 0; i < LstAdjunts->count(); ++i) {
        paths.append(LstAdjunts->item(i)->text());
    }
    return paths;
}

void TfrmEnviaMails::btnFitAdjuntsClick()
{
    // A cancelled dialog returns an empty name, which leaves the typed path as it was.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), m_terminal.platform().config.desktopFolder(),
        QString(), nullptr, QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty()) {
        FitAdjunts->setText(chosen);
    }
}

void TfrmEnviaMails::btnAdjuntarClick()
{
    // An accepted path joins the list; the two refusals only show a message and leave both the
    // list and the field unchanged.
    const QString path = stripQuotes(FitAdjunts->text());
    switch (checkAttachment(path)) {
    case AttachmentCheck::Accepted:
        LstAdjunts->addItem(path);
        break;
    case AttachmentCheck::TooLarge:
        showMessage(TooLarge);
        break;
    case AttachmentCheck::Missing:
        showMessage(Missing);
        break;
    }
}

void TfrmEnviaMails::btnBorrarClick()
{
    LstAdjunts->clear();
}

void TfrmEnviaMails::setSending(bool sending)
{
    // Only these four buttons are locked; the text fields stay editable. The bar is reset only
    // when sending ends, after messageAnswered() has filled it.
    for (QWidget *control : {static_cast<QWidget *>(btnEnviar), static_cast<QWidget *>(btnSortir),
             static_cast<QWidget *>(btnAdjuntar), static_cast<QWidget *>(btnBorrar)}) {
        control->setEnabled(!sending);
    }
    if (!sending) {
        BarProgres->setValue(0);
    }
}

void TfrmEnviaMails::btnEnviarClick()
{
    // m_pending stays above zero from the loop below until the last answer, so a second press
    // during a send does nothing.
    if (isSending()) {
        return;
    }
    Mailer *mailer = m_terminal.platform().mailer.get();
    // The account is read at each press, so a changed server or login applies to the next send.
    const IniFile settings = m_terminal.settings();
    const MailAccount account{settings.readString(keys::settings, keys::txtMailServerAddr),
        settings.readString(keys::settings, keys::txtMailUserName),
        settings.readString(keys::settings, keys::txtMailPassword)};
    const QString from = txtRemitente->text().trimmed();
    QStringList recipients;
    // Blank fields are skipped and the others keep their order: with only fields 1 and 3 filled,
    // two messages go out, with progress indices 0 and 1.
    for (const QLineEdit *field : {txtDestinatario, txtDestinatario2, txtDestinatario3, txtDestinatario4}) {
        if (!field->text().trimmed().isEmpty()) {
            recipients.append(field->text().trimmed());
        }
    }
    // The customer's name and the subject join into one subject line; with both empty it is just
    // the separator and its spaces.
    const QString subject = txtNomRemitent->text().trimmed() + QStringLiteral(" - ") + txtAsunto->text().trimmed();
    // Nothing typed may become a header line of its own: such a message is not sent at all.
    if (!mailer || from.isEmpty() || recipients.isEmpty() || !mail::isHeaderSafe(subject)) {
        qCInfo(lcEnviaMail) << "nothing sent:"
                            << (!mailer                       ? "no mailer"
                                       : from.isEmpty()       ? "no sender address is set"
                                       : recipients.isEmpty() ? "no recipient"
                                                              : "the name or the subject holds control characters");
        showMessage(NotSent);
        // A refusal still emits sendingFinished(false), without ever entering the sending state.
        Q_EMIT sendingFinished(false);
        return;
    }
    // The counters are set before the first send(), so isSending() is already true while messages
    // are handed over and each answer finds the total in place.
    m_messages = m_pending = int(recipients.size());
    m_answered = 0;
    m_allAccepted = true;
    setSending(true);
    const QStringList files = attachments();
    // i is captured for progress only; answers are simply counted, so their order does not matter.
    for (int i = 0; i < recipients.size(); ++i) {
        MailMessage mail;
        mail.account = account;
        mail.from = from;
        mail.to = recipients.at(i);
        mail.subject = subject;
        mail.body = txtCos->toPlainText();
        mail.attachments = files;
        mailer->send(
            mail, this,
            [this](const MailOutcome &outcome) {
                messageAnswered(outcome);
            },
            [this, i](qint64 sent, qint64 total) {
                messageProgress(i, sent, total);
            });
    }
}

void TfrmEnviaMails::messageProgress(int index, qint64 sent, qint64 total)
{
    // A total of zero or less would divide by zero below, and m_messages is zero before any send.
    if (total <= 0 || m_messages <= 0) {
        return;
    }
    // Places this message on a 0..m_messages*ProgressSteps scale, then divides by m_messages: with
    // 3 messages, index 1 at 500 of 1000 gives (1000 + 500) / 3 = 500. The max keeps the bar from
    // moving back when messages report out of order.
    const qint64 done = qint64(index) * ProgressSteps + sent * ProgressSteps / total;
    BarProgres->setValue(int(std::max<qint64>(BarProgres->value(), done / m_messages)));
}

void TfrmEnviaMails::messageAnswered(const MailOutcome &outcome)
{
    // One refused message makes the whole send count as not sent.
    m_allAccepted = m_allAccepted && outcome.accepted();
    ++m_answered;
    // Answers set the bar from the count alone: 2 of 4 answered gives 2 * 1000 / 4 = 500, whatever
    // progress had shown before.
    BarProgres->setValue(m_answered * ProgressSteps / std::max(1, m_messages));
    // Only the last answer ends the send: it unlocks the buttons, resets the bar, shows Sent or
    // NotSent and emits sendingFinished().
    if (--m_pending > 0) {
        return;
    }
    setSending(false);
    showMessage(m_allAccepted ? Sent : NotSent);
    Q_EMIT sendingFinished(m_allAccepted);
}

} // namespace tavolin
