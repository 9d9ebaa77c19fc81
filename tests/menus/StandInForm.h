#pragma once

#include "menus/Localitzacio.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tavolin::test {

// A form holding one control for every key a declaration names, of the kind its name prefix
// says, each with a design caption that localisation must replace. Item views get one extra
// row or column beyond the keyed ones, which no key names.
inline std::unique_ptr<QWidget> standInForm(const FormTexts &texts)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(texts.form);
    form->setWindowTitle(QStringLiteral("Diseño"));
    auto *layout = new QVBoxLayout(form.get());
    auto add = [&](QWidget *w, const QString &name) {
        w->setObjectName(name);
        layout->addWidget(w);
    };
    auto addCaption = [&](const QString &name) {
        const QString design = QStringLiteral("Diseño");
        if (name.startsWith(QLatin1String("btn"), Qt::CaseInsensitive)) {
            add(new QPushButton(design), name);
        } else if (name.startsWith(QLatin1String("ck"), Qt::CaseInsensitive)) {
            add(new QCheckBox(design), name);
        } else if (name.startsWith(QLatin1String("Gb"))) {
            add(new QGroupBox(design), name);
        } else {
            add(new QLabel(design), name);
        }
    };
    for (const SectionKeys &section : texts.sections) {
        for (const TextKey &k : section.keys) {
            switch (k.target) {
            case Target::Caption:
                addCaption(k.controlName());
                for (const QString &other : k.alsoTo) {
                    addCaption(other);
                }
                break;
            case Target::GridColumn: {
                auto *grid = form->findChild<QTableWidget *>(k.controlName());
                if (!grid) {
                    grid = new QTableWidget(0, 0);
                    add(grid, k.controlName());
                }
                grid->setColumnCount(std::max(grid->columnCount(), k.index + 2));
                break;
            }
            case Target::TreeItem: {
                auto *tree = form->findChild<QTreeWidget *>(k.controlName());
                if (!tree) {
                    tree = new QTreeWidget;
                    add(tree, k.controlName());
                }
                while (tree->topLevelItemCount() < k.index + 2) {
                    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Versión ...")}));
                }
                break;
            }
            case Target::FormTitle:
            case Target::Text:
                break;
            }
        }
    }
    return form;
}

// The caption a control shows, whatever its kind.
inline QString captionOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        return label->text();
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        return button->text();
    }
    if (auto *group = qobject_cast<const QGroupBox *>(w)) {
        return group->title();
    }
    return {};
}

} // namespace tavolin::test
