#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

namespace tavolin {

// The console's enter, leave and click handlers, keyed by control. A message box or another
// window taking the activation leaves the focus where it was, so that is neither entering nor
// leaving a field.
class FieldEvents final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void onEnter(QWidget *field, std::function<void()> handler);
    // Runs once the focus has moved: a handler may show a message, which takes the focus again.
    void onLeave(QWidget *field, std::function<void()> handler);
    void onClick(QWidget *label, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QObject *, std::function<void()>> m_enter;
    QHash<QObject *, std::function<void()>> m_leave;
    QHash<QObject *, std::function<void()>> m_click;
};

} // namespace tavolin
