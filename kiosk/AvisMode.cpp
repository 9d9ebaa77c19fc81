#include "kiosk/AvisMode.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "menus/TextosMuntats.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace tavolin {

TfrmAvisMode::TfrmAvisMode(Terminal &terminal)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmAvisMode"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setFixedSize(624, 279);
    setStyleSheet(QStringLiteral("QWidget#frmAvisMode { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MemAvis = new QPlainTextEdit(this);
    MemAvis->setObjectName(QStringLiteral("MemAvis"));
    MemAvis->setReadOnly(true);
    MemAvis->setEnabled(false);
    MemAvis->setFrameShape(QFrame::NoFrame);
    MemAvis->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: rgb(255, 0, 0); "
                                          "font-family: Tahoma, 'DejaVu Sans'; font-weight: bold; font-size: 35px; }"));
    layout->addWidget(MemAvis);
}

void TfrmAvisMode::FormShow()
{
    const LocalisedTexts texts =
        localise(this, formTexts(FormId::AvisMode), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    MemAvis->setPlainText(muntats::noticeMemo(texts.value(QStringLiteral("memoAvis"))));
    QTextOption option = MemAvis->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    MemAvis->document()->setDefaultTextOption(option);
}

void TfrmAvisMode::showEvent(QShowEvent *event)
{
    FormShow();
    centreOnScreen(*this);
    QWidget::showEvent(event);
}

void TfrmAvisMode::closeEvent(QCloseEvent *event)
{
    // Only the console takes the notice away (by hiding it).
    refuseCloseUnlessEnding(event, m_terminal);
}

} // namespace tavolin
