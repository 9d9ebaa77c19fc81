/*
 * Keeps one enter, one leave and one click handler per control in three hashes and installs itself
 * as the control's event filter. eventFilter dispatches focus-in and focus-out events, except
 * those caused by window activation or a popup, and left-button releases on registered labels.
 */
#include "admin/console/FieldEvents.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace tavolin {

void FieldEvents::onEnter(QWidget *field, std::function<void()> handler)
{
    // Registering a control again replaces its earlier handler.
    m_enter.insert(field, std::move(handler));
    field->installEventFilter(this);
}

void FieldEvents::onLeave(QWidget *field, std::function<void()> handler)
{
    m_leave.insert(field, std::move(handler));
    field->installEventFilter(this);
}

void FieldEvents::onClick(QWidget *label, std::function<void()> handler)
{
    m_click.insert(label, std::move(handler));
    label->installEventFilter(this);
}

bool FieldEvents::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            break;
        }
        if (event->type() == QEvent::FocusIn) {
            if (const auto handler = m_enter.constFind(watched); handler != m_enter.cend()) {
                (*handler)();
            }
        } else if (const auto handler = m_leave.constFind(watched); handler != m_leave.cend()) {
            // The leave handler is queued on a zero timer, so it runs after the focus move has
            // finished and may take the focus itself.
            QTimer::singleShot(0, this, *handler);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (const auto handler = m_click.constFind(watched); handler != m_click.cend()) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                (*handler)();
                // Returning true consumes the release, so the label gets no other handling of it;
                // other buttons pass through.
                return true;
            }
        }
        break;
    default:
        break;
    }
    // Focus events are never consumed: the control still sees every focus change.
    return QObject::eventFilter(watched, event);
}

} // namespace tavolin
