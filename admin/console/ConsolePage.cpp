/*
 * Gives every console page its object name and the services it reaches the terminal through, and
 * builds the placeholder page: a single centred, word-wrapped note.
 */
#include "admin/console/ConsolePage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavolin {

ConsolePage::ConsolePage(ConsoleServices &console, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_console(console)
{
    setObjectName(name);
}

PendingPage::PendingPage(ConsoleServices &console, const QString &name, int index, QWidget *parent)
    : ConsolePage(console, name, parent)
    , m_note(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    // The index keeps the placeholders' object names distinct, while every note takes its text
    // from the one key lblPaginaPendent.
    m_note->setObjectName(QStringLiteral("lblPaginaPendent%1").arg(index));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_note);
}

void PendingPage::localise(const LocalisedTexts &texts)
{
    m_note->setText(texts.value(QStringLiteral("lblPaginaPendent")));
}

} // namespace tavolin
