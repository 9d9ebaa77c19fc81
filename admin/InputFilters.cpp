#include "admin/InputFilters.h"

#include "common/funcions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace tavolin {

namespace {

bool isEditingKey(const QKeyEvent *key)
{
    // Cursor movement, copy and the like carry no text and stay with the field. Tab, Return,
    // Escape and Delete carry a control character, which is no typed character either: Tab must
    // still leave the field and nothing of them may end up in it. Each filter rules on Backspace
    // before asking this.
    const QString text = key->text();
    return text.isEmpty() || key->modifiers().testFlag(Qt::ControlModifier) ||
        text.at(0).category() == QChar::Other_Control;
}

class DecimalFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEditingKey(key) || key->key() == Qt::Key_Backspace) {
            return false;
        }
        const auto accepted = TeclaDecimal(key->text().at(0));
        if (!accepted) {
            return true;
        }
        if (*accepted != key->text().at(0)) {
            static_cast<QLineEdit *>(watched)->insert(QString(*accepted));
            return true;
        }
        return false;
    }
};

class TaxDigitsFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace) {
            return true;
        }
        if (isEditingKey(key)) {
            return false;
        }
        return !key->text().at(0).isDigit();
    }
};

class TaxLetterFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEditingKey(key) || key->key() == Qt::Key_Backspace) {
            return false;
        }
        if (key->text().at(0).isDigit()) {
            return true;
        }
        static_cast<QLineEdit *>(watched)->insert(key->text().toUpper());
        return true;
    }
};

} // namespace

void installDecimalFilter(QLineEdit *field)
{
    field->installEventFilter(new DecimalFilter(field));
}

void installTaxNumberFilters(QLineEdit *digits, QLineEdit *letter)
{
    digits->setMaxLength(12);
    digits->installEventFilter(new TaxDigitsFilter(digits));
    letter->setMaxLength(1);
    letter->installEventFilter(new TaxLetterFilter(letter));
    // Pasted text passes no key filter: the same rules hold for it.
    digits->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), digits));
    letter->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^0-9]?")), letter));
    QObject::connect(letter, &QLineEdit::textEdited, letter, [letter](const QString &text) {
        if (text != text.toUpper()) {
            letter->setText(text.toUpper());
        }
    });
}

} // namespace tavolin
