#pragma once

#include "menus/Localitzacio.h"
#include "platform/Mailer.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavolin {

class Terminal;

// The customer's e-mail dialog: up to four recipients, a name, a subject, a text and attached
// files, sent as one message per recipient through the operator's account, from the operator's
// address. Sending runs on the mailer's thread; the dialog waits for every answer and then says
// whether all were accepted.
class TfrmEnviaMails : public QDialog
{
    Q_OBJECT
public:
    // 5000 KiB; a file of exactly this size is accepted.
    static constexpr qint64 MaxAttachmentBytes = 5'120'000;

    enum class AttachmentCheck { Accepted, TooLarge, Missing };
    // The picker's text without one leading and one trailing double quote.
    static QString stripQuotes(const QString &text);
    static AttachmentCheck checkAttachment(const QString &path);

    explicit TfrmEnviaMails(Terminal &terminal, QWidget *parent = nullptr);

    QLabel *lblCaption = nullptr;
    QLineEdit *txtRemitente = nullptr;
    QLineEdit *txtNomRemitent = nullptr;
    QLineEdit *txtDestinatario = nullptr;
    QLineEdit *txtDestinatario2 = nullptr;
    QLineEdit *txtDestinatario3 = nullptr;
    QLineEdit *txtDestinatario4 = nullptr;
    QLineEdit *txtAsunto = nullptr;
    QPlainTextEdit *txtCos = nullptr;
    QLineEdit *FitAdjunts = nullptr;
    QToolButton *btnFitAdjunts = nullptr; // browse
    QPushButton *btnAdjuntar = nullptr;
    QPushButton *btnBorrar = nullptr;
    QListWidget *LstAdjunts = nullptr;
    QProgressBar *BarProgres = nullptr;
    QPushButton *btnEnviar = nullptr;
    QPushButton *btnSortir = nullptr;

    void FormShow();
    void btnAdjuntarClick();
    void btnBorrarClick();
    void btnEnviarClick();
    // Qt's own file dialog, in the customer's desktop folder: a portal dialog would be an outside
    // program, which the process watch ends.
    void btnFitAdjuntsClick();

    bool isSending() const { return m_pending > 0; }
    QStringList attachments() const;

Q_SIGNALS:
    // Every message was answered and the outcome shown.
    void sendingFinished(bool allAccepted);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString message(const QString &key) const;
    void showMessage(const QString &key);
    void setSending(bool sending);
    void messageAnswered(const MailOutcome &outcome);
    void messageProgress(int index, qint64 sent, qint64 total);

    Terminal &m_terminal;
    LocalisedTexts m_texts;
    int m_pending = 0;
    int m_messages = 0;
    int m_answered = 0;
    bool m_allAccepted = true;
};

} // namespace tavolin
