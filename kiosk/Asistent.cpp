#include "kiosk/Asistent.h"

#include "app/WindowPolicy.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tavolin {

QString Asistent::buttonText(MessageResult button) const
{
    switch (button) {
    case MessageResult::Yes:
        return m_yes.isEmpty() ? QStringLiteral("Yes") : m_yes;
    case MessageResult::No:
        return m_no.isEmpty() ? QStringLiteral("No") : m_no;
    case MessageResult::Ok:
    case MessageResult::Closed:
    case MessageResult::Withdrawn:
        break;
    }
    return m_ok.isEmpty() ? QStringLiteral("OK") : m_ok;
}

namespace {

constexpr int WithdrawnResult = -1;
constexpr int OkResult = 1;
constexpr int YesResult = 2;
constexpr int NoResult = 3;

QStyle::StandardPixmap iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Question:
        return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

BalloonAsistent::BalloonAsistent(QWidget *parent)
    : m_parent(parent)
{ }

BalloonAsistent::~BalloonAsistent()
{
    close();
}

MessageResult BalloonAsistent::show(MessageKind kind, const QString &text, MessageButtons buttons)
{
    QDialog dialog(m_parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog.setObjectName(QStringLiteral("Asistent"));
    dialog.setWindowTitle(title());
    dialog.setModal(true);
    dialog.setStyleSheet(
        QStringLiteral("QDialog#Asistent { background: #fffbe6; border: 2px solid #8a7a3a; border-radius: 10px; }"
                       "QLabel { font-family: Tahoma, 'DejaVu Sans'; font-size: 12px; color: #202020; }"
                       "QLabel#balloonTitle { font-weight: bold; font-size: 13px; }"));

    auto *layout = new QVBoxLayout(&dialog);
    auto *titleLabel = new QLabel(title(), &dialog);
    titleLabel->setObjectName(QStringLiteral("balloonTitle"));
    layout->addWidget(titleLabel);

    auto *body = new QHBoxLayout;
    auto *icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(iconFor(kind)).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
    auto *message = new QLabel(text, &dialog);
    message->setObjectName(QStringLiteral("balloonText"));
    message->setWordWrap(true);
    message->setMinimumWidth(260);
    body->addWidget(message, 1);
    layout->addLayout(body);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto addButton = [&](const QString &name, const QString &caption, int result, bool isDefault) {
        auto *button = new QPushButton(caption, &dialog);
        button->setObjectName(name);
        button->setDefault(isDefault);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, result]() {
            dialog.done(result);
        });
        row->addWidget(button);
    };
    if (buttons == MessageButtons::YesNo) {
        addButton(QStringLiteral("btnYes"), buttonText(MessageResult::Yes), YesResult, true);
        addButton(QStringLiteral("btnNo"), buttonText(MessageResult::No), NoResult, false);
    } else {
        addButton(QStringLiteral("btnOk"), buttonText(MessageResult::Ok), OkResult, true);
    }
    layout->addLayout(row);

    dialog.adjustSize();
    centreOnScreen(dialog);

    m_showing.append(&dialog);
    const int result = dialog.exec();
    m_showing.removeAll(&dialog);

    switch (result) {
    case OkResult:
        return MessageResult::Ok;
    case YesResult:
        return MessageResult::Yes;
    case NoResult:
        return MessageResult::No;
    case WithdrawnResult:
        return MessageResult::Withdrawn;
    default:
        return MessageResult::Closed;
    }
}

void BalloonAsistent::close()
{
    const auto showing = m_showing;
    for (const QPointer<QDialog> &dialog : showing) {
        if (dialog) {
            dialog->done(WithdrawnResult);
        }
    }
}

bool BalloonAsistent::isShowing() const
{
    for (const QPointer<QDialog> &dialog : m_showing) {
        if (dialog) {
            return true;
        }
    }
    return false;
}

} // namespace tavolin
