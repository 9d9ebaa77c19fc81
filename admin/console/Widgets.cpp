/*
 * Builds the console's single controls: each builder creates the widget under the given parent, so
 * the parent's object tree owns and later deletes it, sets the given object name and applies only
 * the few properties its own arguments choose. None of them adds the widget to a layout or
 * connects it to anything; the page that calls them does that.
 */
#include "admin/console/Widgets.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>

namespace tavolin::consolewidgets {

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool secret)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (secret) {
        // Password echo hides what is typed; when `secret` is false the edit keeps its default,
        // plain echo.
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QTimeEdit *timeEdit(QWidget *parent, const QString &name, const QString &format)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(format);
    return edit;
}

QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &icon, int size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // The icon is loaded from the given path or resource name; an icon that does not load leaves
    // the button blank rather than failing.
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QDoubleSpinBox *spin(QWidget *parent, const QString &name, int decimals)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(decimals);
    // Every spin box takes 0 to 1,000,000 whatever its decimals, so a negative amount cannot be
    // entered and a larger value is clamped by the widget.
    box->setRange(0, 1'000'000);
    return box;
}

} // namespace tavolin::consolewidgets
