#include "StandInForm.h"
#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Idiomes.h"
#include "menus/Localiser.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTest>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

QString deliveredFile(QStringView code)
{
    return test::sourceDir() + u"/dist/idiomes/"_s + code + u".ini"_s;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Texts that read the same in every language by nature: punctuation joined to values, and
// the page named after the promotion.
const QSet<QString> sameInEveryLanguage{
    u"MsgBox_GuardaSesio/gs_2_2"_s,
    u"MsgBox_GuardaSesio/gs_4_2"_s,
    u"configuracio/ArbreMenu.Items[12].Text"_s,
};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!test::sourceDir().isEmpty(), "TAVOLIN_SOURCE_DIR is not set"); }

    void declarationsWellFormed()
    {
        QSet<QString> formNames;
        for (FormId id : allForms()) {
            const FormTexts &form = formTexts(id);
            QVERIFY2(!form.form.isEmpty() && !formNames.contains(form.form), qPrintable(form.form));
            formNames.insert(form.form);
            QVERIFY2(!form.sections.isEmpty(), qPrintable(form.form));
            QSet<QString> kept; // one hash holds a form's texts: their keys must not collide
            for (const SectionKeys &section : form.sections) {
                const QString where = form.form + u' ' + section.section;
                QVERIFY2(!section.section.isEmpty() && !section.keys.isEmpty(), qPrintable(where));
                QSet<QString> keys;
                for (const TextKey &k : section.keys) {
                    const QString what = where + u' ' + k.key;
                    QVERIFY2(!k.key.isEmpty(), qPrintable(what));
                    QVERIFY2(!keys.contains(k.key.toLower()), qPrintable(what));
                    keys.insert(k.key.toLower());
                    if (k.target == Target::GridColumn || k.target == Target::TreeItem) {
                        QVERIFY2(k.index >= 0 && !k.control.isEmpty(), qPrintable(what));
                    }
                    if (k.target == Target::Text) {
                        QVERIFY2(!kept.contains(k.key), qPrintable(what));
                        kept.insert(k.key);
                    }
                }
            }
        }
    }

    // The console's page tree has fifteen items; the last ("Versión ...") is never localised.
    void consoleTreeKeysStopAtItem13()
    {
        QList<int> items;
        for (const SectionKeys &section : formTexts(FormId::Configuracio).sections) {
            for (const TextKey &k : section.keys) {
                if (k.target == Target::TreeItem) {
                    QCOMPARE(k.control, u"ArbreMenu"_s);
                    items << k.index;
                }
            }
        }
        QCOMPARE(items.size(), 14);
        QCOMPARE(items.first(), 0);
        QCOMPARE(items.last(), 13);
    }

    void deliveredFiles_data()
    {
        QTest::addColumn<QString>("code");
        for (const idiomes::Language &l : idiomes::languages()) {
            QTest::newRow(l.code.toLatin1().constData()) << l.code.toString();
        }
    }

    void deliveredFiles()
    {
        QFETCH(QString, code);
        const QString path = deliveredFile(code);
        const QByteArray bytes = readFile(path);
        QVERIFY2(!bytes.isEmpty(), qPrintable(path));

        // Windows-1252, and not by chance also valid UTF-8 (the reader would then take it as UTF-8).
        QVERIFY(cp1252::isValid(bytes));
        if (std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80;
            })) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = utf8.decode(bytes);
            QVERIFY(utf8.hasError());
        }

        const IniDocument doc = IniDocument::parse(bytes);
        QStringList duplicates;
        QSet<QString> sections;
        for (const QString &section : doc.sections()) {
            if (sections.contains(section.toLower())) {
                duplicates << u'[' + section + u']';
            }
            sections.insert(section.toLower());
            QSet<QString> keys;
            for (const QString &key : doc.keys(section)) {
                if (keys.contains(key.toLower())) {
                    duplicates << section + u'/' + key;
                }
                keys.insert(key.toLower());
            }
        }
        QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(u", ")));

        QStringList missing;
        const LanguageTexts texts(path);
        for (const SectionKeys &section : keyCatalogue()) {
            for (const TextKey &k : section.keys) {
                if (!k.emptyIntended && texts.text(section.section, k.key).trimmed().isEmpty()) {
                    missing << section.section + u'/' + k.key;
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(u"missing or empty: "_s + missing.join(u", ")));
    }

    // Through the localiser, every declared control of every form gets a text from each file.
    void deliveredFileLocalisesEveryForm_data() { deliveredFiles_data(); }

    void deliveredFileLocalisesEveryForm()
    {
        QFETCH(QString, code);
        const LanguageTexts texts(deliveredFile(code));
        QVERIFY(texts.hasFile());
        QStringList empty;
        for (FormId id : allForms()) {
            const FormTexts &declaration = formTexts(id);
            const auto form = test::standInForm(declaration);
            const LocalisedTexts kept = localise(form.get(), declaration, texts);
            for (const SectionKeys &section : declaration.sections) {
                for (const TextKey &k : section.keys) {
                    QString shown;
                    switch (k.target) {
                    case Target::Caption:
                        shown = test::captionOf(form->findChild<QWidget *>(k.controlName()));
                        for (const QString &other : k.alsoTo) {
                            QCOMPARE(test::captionOf(form->findChild<QWidget *>(other)), shown);
                        }
                        break;
                    case Target::FormTitle:
                        shown = form->windowTitle();
                        break;
                    case Target::GridColumn:
                        shown = form->findChild<QTableWidget *>(k.control)->horizontalHeaderItem(k.index)->text();
                        break;
                    case Target::TreeItem:
                        shown = form->findChild<QTreeWidget *>(k.control)->topLevelItem(k.index)->text(0);
                        break;
                    case Target::Text:
                        shown = kept.value(k.key);
                        break;
                    }
                    if (shown.trimmed().isEmpty() || shown == u"Diseño"_s) {
                        empty << declaration.form + u'/' + k.key;
                    }
                }
            }
            for (auto *tree : form->findChildren<QTreeWidget *>()) {
                QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), u"Versión ..."_s);
            }
        }
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(u", ")));
    }

    // A text that reads the same in all five files was most likely never translated.
    void textsAreTranslated()
    {
        QList<LanguageTexts> files;
        for (const idiomes::Language &l : idiomes::languages()) {
            files.append(LanguageTexts(deliveredFile(l.code)));
            QVERIFY(files.constLast().hasFile());
        }
        QStringList untranslated;
        for (const SectionKeys &section : keyCatalogue()) {
            for (const TextKey &k : section.keys) {
                const QString id = section.section + u'/' + k.key;
                if (sameInEveryLanguage.contains(id)) {
                    continue;
                }
                QSet<QString> distinct;
                for (const LanguageTexts &file : files) {
                    distinct.insert(file.text(section.section, k.key));
                }
                if (distinct.size() == 1) {
                    untranslated << id;
                }
            }
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u", ")));
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
