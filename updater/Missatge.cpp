#include "updater/Missatge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tavolin {

TfrmMissatge::TfrmMissatge(const QString &text, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmMissatge"));
    setFixedSize(641, 87);
    // The desktop's own background colour: the banner reads as part of the screen.
    setAutoFillBackground(true);
    lblTexte = new QLabel(text, this);
    lblTexte->setObjectName(QStringLiteral("lblTexte"));
    lblTexte->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(35);
    font.setBold(true);
    lblTexte->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTexte);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }

    TmAndabant = new QTimer(this);
    TmAndabant->setObjectName(QStringLiteral("TmAndabant"));
    TmAndabant->setInterval(1000);
    connect(TmAndabant, &QTimer::timeout, this, &TfrmMissatge::TmAndabantTimer);
    TmAndabant->start();
}

void TfrmMissatge::TmAndabantTimer()
{
    if (m_heldBack) {
        return;
    }
    if (!isVisible()) {
        show();
    }
    raise();
}

void TfrmMissatge::setHeldBack(bool heldBack)
{
    m_heldBack = heldBack;
    if (heldBack) {
        hide();
    } else {
        TmAndabantTimer();
    }
}

} // namespace tavolin
