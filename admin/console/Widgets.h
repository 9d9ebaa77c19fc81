#pragma once

#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;
class QWidget;

// Small builders for the console's controls: each gets its system name as object name, which
// the language files and the tests find it by.
namespace tavolin::consolewidgets {

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool secret = false);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption);
QLabel *label(QWidget *parent, const QString &name, const QString &caption);
QTimeEdit *timeEdit(QWidget *parent, const QString &name, const QString &format);
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &icon, int size);
QDoubleSpinBox *spin(QWidget *parent, const QString &name, int decimals);

} // namespace tavolin::consolewidgets
