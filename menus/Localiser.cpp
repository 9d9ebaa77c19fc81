#include "menus/Localiser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

Q_LOGGING_CATEGORY(lcLocalise, "tavolin.localisation")

namespace tavolin {

namespace {

// Finds a control by object name below the form.
QWidget *control(QWidget *form, const QString &name)
{
    return form->findChild<QWidget *>(name);
}

bool setCaption(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        group->setTitle(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        plain->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        rich->setPlainText(text);
    } else {
        // Any other widget that declares a caption property (custom labels and buttons);
        // setProperty() would otherwise add a dynamic property nobody reads.
        if (widget->metaObject()->indexOfProperty("text") < 0) {
            return false;
        }
        return widget->setProperty("text", text);
    }
    return true;
}

void setCaptionByName(QWidget *form, const QString &name, const QString &text, const QString &key)
{
    QWidget *widget = control(form, name);
    if (!widget) {
        qCDebug(lcLocalise) << form->objectName() << "has no control" << name << "for key" << key;
        return;
    }
    if (!setCaption(widget, text)) {
        qCDebug(lcLocalise) << "cannot give a caption to" << name << widget->metaObject()->className();
    }
}

void setHeader(QWidget *form, const TextKey &k, const QString &text)
{
    auto *view = qobject_cast<QAbstractItemView *>(control(form, k.controlName()));
    // A table widget keeps header texts only in header items, which it does not create itself.
    if (auto *table = qobject_cast<QTableWidget *>(view);
        table && k.index >= 0 && k.index < table->columnCount() && !table->horizontalHeaderItem(k.index)) {
        table->setHorizontalHeaderItem(k.index, new QTableWidgetItem);
    }
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || k.index < 0 || k.index >= model->columnCount() ||
        !model->setHeaderData(k.index, Qt::Horizontal, text)) {
        qCDebug(lcLocalise) << form->objectName() << "has no column for key" << k.key;
    }
}

void setTreeItem(QWidget *form, const TextKey &k, const QString &text)
{
    QWidget *widget = control(form, k.controlName());
    if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
        if (QTreeWidgetItem *item = k.index >= 0 ? tree->topLevelItem(k.index) : nullptr) {
            item->setText(0, text);
            return;
        }
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model() && k.index >= 0) {
        const QModelIndex index = view->model()->index(k.index, 0);
        if (index.isValid() && view->model()->setData(index, text)) {
            return;
        }
    }
    qCDebug(lcLocalise) << form->objectName() << "has no item for key" << k.key;
}

void setFormTitle(QWidget *form, const TextKey &k, const QString &text)
{
    form->setWindowTitle(text);
    // A frameless form shows its title in a label of its own.
    if (form->windowFlags().testFlag(Qt::FramelessWindowHint) && !k.control.isEmpty()) {
        if (auto *label = qobject_cast<QLabel *>(control(form, k.control))) {
            label->setText(text);
        }
    }
}

} // namespace

LocalisedTexts localise(QWidget *form, const SectionKeys &section, const LanguageTexts &language)
{
    LocalisedTexts kept;
    for (const TextKey &k : section.keys) {
        const QString text = language.text(section.section, k.key);
        switch (k.target) {
        case Target::Caption:
            setCaptionByName(form, k.controlName(), text, k.key);
            for (const QString &other : k.alsoTo) {
                setCaptionByName(form, other, text, k.key);
            }
            break;
        case Target::FormTitle:
            setFormTitle(form, k, text);
            break;
        case Target::GridColumn:
            setHeader(form, k, text);
            break;
        case Target::TreeItem:
            setTreeItem(form, k, text);
            break;
        case Target::Text:
            kept.insert(k.key, text);
            break;
        }
    }
    return kept;
}

LocalisedTexts localise(QWidget *form, const FormTexts &texts, const LanguageTexts &language)
{
    LocalisedTexts kept;
    for (const SectionKeys &section : texts.sections) {
        kept.insert(localise(form, section, language));
    }
    return kept;
}

LocalisedTexts localise(QWidget *form, const FormTexts &texts, const QString &controllerFolder, const QString &code)
{
    return localise(form, texts, LanguageTexts::forLanguage(controllerFolder, code));
}

} // namespace tavolin
