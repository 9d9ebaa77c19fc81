#include "common/Cp1252.h"
#include "menus/Idiomes.h"
#include "menus/Localiser.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

const QString design = u"Diseño"_s;

// Section and key names in other cases than the declaration uses, as hand-edited files have them.
const QString fixtureText = u"; prova\r\n"
                            "[PROVA]\r\n"
                            "LBLUSUARI=Usuario ó\r\n"
                            "btnOk=&Aceptar\r\n"
                            "ckReinicia=Reiniciar cada día\r\n"
                            "GbBonificacioHora=Bonificación\r\n"
                            "frmProva=Título\r\n"
                            "Grid.Columns[1].Title.caption=Precio €\r\n"
                            "ArbreMenu.Items[0].Text=Primero\r\n"
                            "ArbreMenu.Items[13].Text=Último\r\n"
                            "lblPreu=Precio por hora\r\n"
                            "\r\n"
                            "[msgbox_prova]\r\n"
                            "m_1=Mensaje €\r\n"
                            "m_2=\r\n"_s;

// The declaration under test: one key of every kind, a missing key (btnSortir), a key whose
// control the form lacks (lblFalta) and a grid column beyond the grid (Grid.Columns[9]).
const FormTexts &fixtureTexts()
{
    static const FormTexts texts{u"TfrmProva"_s,
        {
            {u"prova"_s,
                {
                    TextKey::caption(u"lblUsuari"_s),
                    TextKey::caption(u"btnOk"_s, u"btnAceptar"_s),
                    TextKey::caption(u"btnSortir"_s),
                    TextKey::sharedCaption(u"ckReinicia"_s, {u"ckReinicia"_s, u"ckReinicia1"_s}),
                    TextKey::caption(u"GbBonificacioHora"_s),
                    TextKey::formTitle(u"frmProva"_s),
                    TextKey::gridColumn(u"Grid.Columns[1].Title.caption"_s),
                    TextKey::gridColumn(u"Grid.Columns[9].Title.caption"_s),
                    TextKey::treeItem(u"ArbreMenu.Items[0].Text"_s),
                    TextKey::treeItem(u"ArbreMenu.Items[13].Text"_s),
                    TextKey::caption(u"lblFalta"_s),
                    TextKey::text(u"lblPreu"_s),
                }},
            messageSection(u"MsgBox_Prova"_s, {u"m_1"_s, u"m_2"_s}),
        }};
    return texts;
}

// A small form in the shape the declaration expects, every caption a design placeholder.
struct ProvaForm
{
    ProvaForm()
    {
        form.setWindowTitle(design);
        auto *layout = new QVBoxLayout(&form);
        auto add = [&](QWidget *w, const QString &name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        add(new QLabel(design), u"lblCaption"_s);
        add(new QLabel(design), u"lblUsuari"_s);
        add(new QPushButton(design), u"btnAceptar"_s);
        add(new QPushButton(design), u"btnSortir"_s);
        add(new QCheckBox(design), u"ckReinicia"_s);
        add(new QCheckBox(design), u"ckReinicia1"_s);
        add(new QGroupBox(design), u"GbBonificacioHora"_s);
        grid = static_cast<QTableWidget *>(add(new QTableWidget(0, 3), u"Grid"_s));
        grid->setHorizontalHeaderLabels({design, design, design});
        tree = static_cast<QTreeWidget *>(add(new QTreeWidget, u"ArbreMenu"_s));
        for (int i = 0; i < 14; ++i) {
            tree->addTopLevelItem(new QTreeWidgetItem({design}));
        }
        tree->addTopLevelItem(new QTreeWidgetItem({u"Versión ..."_s}));
    }

    QString caption(const QString &name) const
    {
        QWidget *w = form.findChild<QWidget *>(name);
        if (auto *label = qobject_cast<QLabel *>(w)) {
            return label->text();
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            return button->text();
        }
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            return group->title();
        }
        return u"?"_s;
    }
    QString column(int n) const { return grid->horizontalHeaderItem(n)->text(); }
    QString item(int n) const { return tree->topLevelItem(n)->text(0); }

    QWidget form;
    QTableWidget *grid = nullptr;
    QTreeWidget *tree = nullptr;
};

} // namespace

class TestLocalitzacio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        const auto bytes = cp1252::encode(fixtureText);
        QVERIFY(bytes);
        QVERIFY(bytes->contains('\x80') && bytes->contains('\xF3')); // the euro and ó as Windows-1252 bytes
        QVERIFY(m_folder.write(u"controller/idiomes/esp.ini"_s, *bytes));
        // A file of the right language without the form's sections.
        QVERIFY(m_folder.write(u"controller/idiomes/ale.ini"_s, "[andere]\r\nlblUsuari=Benutzer\r\n"));
    }

    void languageCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<QString>("slideShow");
        QTest::newRow("esp") << u"esp"_s << u"Español"_s << u"Español"_s << u"ajuda_esp"_s << u"presentacio_esp"_s
                             << u"presentacio_esp"_s;
        QTest::newRow("ale") << u"ale"_s << u"Aleman"_s << u"Aleman"_s << u"ajuda_ale"_s << u"presentacio_ale"_s
                             << u"presentacio_ale"_s;
        QTest::newRow("ang") << u"ang"_s << u"Ingles"_s << u"Ingles"_s << u"ajuda_ing"_s << u"presentacio_ing"_s
                             << u"presentacio_ang"_s;
        QTest::newRow("fra") << u"fra"_s << u"Frances"_s << u"Frances"_s << u"ajuda_fr"_s << u"presentacio_fr"_s
                             << u"presentacio_fra"_s;
        QTest::newRow("por") << u"por"_s << u"Portugues"_s << u"Portuges"_s << u"ajuda_por"_s << u"presentacio_por"_s
                             << u"presentacio_por"_s;
    }

    void languageCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(QString, help);
        QFETCH(QString, pictures);
        QFETCH(QString, slideShow);
        const idiomes::Language *l = idiomes::language(code);
        QVERIFY(l);
        QCOMPARE(l->consoleLabel.toString(), label);
        QCOMPARE(l->flagHint.toString(), hint);
        QCOMPARE(l->helpFolder.toString(), help);
        QCOMPARE(l->pictureFolder.toString(), pictures);
        QCOMPARE(l->slideShowFolder.toString(), slideShow);
        QCOMPARE(idiomes::codeOfConsoleLabel(l->consoleLabel), code);
        QCOMPARE(idiomes::languageFile(u"/opt/kiosk"_s, code), u"/opt/kiosk/idiomes/"_s + code + u".ini"_s);
    }

    void languageOrderAndExactCodes()
    {
        QStringList codes;
        for (const idiomes::Language &l : idiomes::languages()) {
            codes << l.code.toString();
        }
        QCOMPARE(codes, QStringList({u"esp"_s, u"ale"_s, u"ang"_s, u"fra"_s, u"por"_s}));
        for (const QString &other : {u"ESP"_s, u"Esp"_s, u" esp"_s, u"cat"_s, QString()}) {
            QVERIFY2(!idiomes::isKnownCode(other), qPrintable(other));
            QVERIFY(idiomes::languageFile(u"/opt/kiosk"_s, other).isEmpty());
        }
        QVERIFY(idiomes::codeOfConsoleLabel(u"español"_s).isEmpty());
        QVERIFY(idiomes::codeOfConsoleLabel(u"Portuges"_s).isEmpty()); // the hint, not the list label
    }

    void captionsFromFile()
    {
        ProvaForm f;
        const LocalisedTexts kept =
            localise(&f.form, fixtureTexts(), m_folder.controllerFolder(), idiomes::defaultCode.toString());

        QCOMPARE(f.caption(u"lblUsuari"_s), u"Usuario ó"_s);
        QCOMPARE(f.caption(u"btnAceptar"_s), u"&Aceptar"_s);
        QCOMPARE(f.caption(u"GbBonificacioHora"_s), u"Bonificación"_s);
        // One key, both restart check boxes.
        QCOMPARE(f.caption(u"ckReinicia"_s), u"Reiniciar cada día"_s);
        QCOMPARE(f.caption(u"ckReinicia1"_s), u"Reiniciar cada día"_s);
        // A framed form takes the title in its window title; its lblCaption is not a title label.
        QCOMPARE(f.form.windowTitle(), u"Título"_s);
        QCOMPARE(f.caption(u"lblCaption"_s), design);
        QCOMPARE(f.column(1), u"Precio €"_s);
        QCOMPARE(f.column(0), design);
        QCOMPARE(f.item(0), u"Primero"_s);
        QCOMPARE(f.item(13), u"Último"_s);
        QCOMPARE(f.item(1), design);
        QCOMPARE(f.item(14), u"Versión ..."_s);
        // The key missing from the file empties its control all the same.
        QCOMPARE(f.caption(u"btnSortir"_s), QString());

        QCOMPARE(kept.value(u"m_1"_s), u"Mensaje €"_s);
        QVERIFY(kept.contains(u"m_2"_s));
        QCOMPARE(kept.value(u"m_2"_s), QString());
        QCOMPARE(kept.value(u"lblPreu"_s), u"Precio por hora"_s);
        QCOMPARE(kept.size(), 3);
    }

    void noTexts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("code");
        QTest::newRow("no idiomes folder") << u"elsewhere"_s << u"esp"_s;
        QTest::newRow("code in capitals") << u"controller"_s << u"ESP"_s;
        QTest::newRow("code outside the five") << u"controller"_s << u"cat"_s;
        QTest::newRow("file without the sections") << u"controller"_s << u"ale"_s;
    }

    // Every caption becomes empty; only the page-tree item without a key keeps its text.
    void noTexts()
    {
        QFETCH(QString, folder);
        QFETCH(QString, code);
        ProvaForm f;
        const LocalisedTexts kept = localise(&f.form, fixtureTexts(), m_folder.filePath(folder), code);

        for (const QString &name : {u"lblUsuari"_s, u"btnAceptar"_s, u"btnSortir"_s, u"ckReinicia"_s, u"ckReinicia1"_s,
                 u"GbBonificacioHora"_s}) {
            QVERIFY2(f.caption(name).isEmpty(), qPrintable(name));
        }
        QCOMPARE(f.form.windowTitle(), QString());
        QCOMPARE(f.column(1), QString());
        QCOMPARE(f.item(0), QString());
        QCOMPARE(f.item(13), QString());
        QCOMPARE(f.item(14), u"Versión ..."_s);
        QCOMPARE(kept.value(u"m_1"_s, u"absent"_s), QString());
        QCOMPARE(kept.size(), 3);
    }

    void framelessFormTitleGoesToTitleLabel()
    {
        ProvaForm f;
        f.form.setWindowFlag(Qt::FramelessWindowHint);
        localise(&f.form, fixtureTexts(), m_folder.controllerFolder(), u"esp"_s);
        QCOMPARE(f.caption(u"lblCaption"_s), u"Título"_s);
        QCOMPARE(f.form.windowTitle(), u"Título"_s);
    }

    // Grids may be plain views over any model that keeps header texts.
    void gridColumnOfTableView()
    {
        QWidget form;
        auto *view = new QTableView(&form);
        view->setObjectName(u"Grid"_s);
        QStandardItemModel model(0, 2);
        view->setModel(&model);
        localise(&form, fixtureTexts(), m_folder.controllerFolder(), u"esp"_s);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Precio €"_s);
    }

    void valueCutAt2047Characters()
    {
        const QString longText = QString(3000, u'x');
        QVERIFY(m_folder.write(u"long/idiomes/fra.ini"_s,
            "[prova]\r\nlblUsuari=" + longText.toLatin1() + "\r\nbtnOk=" + QByteArray(2047, 'y') + "\r\n"));
        const LanguageTexts texts = LanguageTexts::forLanguage(m_folder.filePath(u"long"_s), u"fra"_s);
        QVERIFY(texts.hasFile());
        QCOMPARE(texts.text(u"prova"_s, u"lblUsuari"_s), longText.left(2047));
        QCOMPARE(texts.text(u"prova"_s, u"btnOk"_s).size(), 2047);
    }

    // The language texts are indexed in one pass; they must read exactly as the INI reader does.
    void textsMatchIniReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("awkward lines") << QByteArray("loose=before any section\r\n"
                                                     "[ Prova ]\r\n"
                                                     "  Clau  =  con blancos  \r\n"
                                                     "; comentario=no\r\n"
                                                     "CLAU=segunda, ignorada\r\n"
                                                     "igual=a=b\r\n"
                                                     "cr=a\rb\r\n"
                                                     "vacio=\r\n"
                                                     "sin signo\r\n"
                                                     "[prova]\r\n"
                                                     "nova=second section of the same name\r\n"
                                                     "[Sin cierre\r\n"
                                                     "x=1\r\n"
                                                     "[otra]\n"
                                                     "y=Canci\xF3n\n");
        for (const idiomes::Language &l : idiomes::languages()) {
            QFile file(test::sourceDir() + u"/dist/idiomes/"_s + l.code + u".ini"_s);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(l.code.toLatin1().constData()) << file.readAll();
        }
    }

    void textsMatchIniReader()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(m_folder.write(u"parity/idiomes/por.ini"_s, bytes));
        const LanguageTexts texts = LanguageTexts::forLanguage(m_folder.filePath(u"parity"_s), u"por"_s);
        const IniDocument doc = IniDocument::parse(bytes);
        QList<std::pair<QString, QString>> names{
            {u"prova"_s, u"nova"_s}, {QString(), u"loose"_s}, {u"otra"_s, u"z"_s}, {u"nada"_s, u"y"_s}};
        for (const QString &section : doc.sections()) {
            for (const QString &key : doc.keys(section)) {
                names.append({section, key});
                names.append({u' ' + section.toUpper(), key.toUpper() + u' '});
            }
        }
        for (const auto &[section, key] : names) {
            QCOMPARE(texts.text(section, key), doc.value(section, key).value_or(QString()).left(2047));
        }
    }

    void indexedKeysParse_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("index");
        QTest::newRow("grid column") << u"DBGMenuAplicacions.Columns[3].Title.caption"_s << true
                                     << u"DBGMenuAplicacions"_s << 3;
        QTest::newRow("tree item") << u"ArbreMenu.Items[13].Text"_s << false << u"ArbreMenu"_s << 13;
        QTest::newRow("no view") << u".Items[1].Text"_s << false << QString() << -1;
        QTest::newRow("not a number") << u"Grid.Columns[x].Title.caption"_s << true << QString() << -1;
        QTest::newRow("other property") << u"Grid.Columns[0].Width"_s << true << QString() << -1;
        QTest::newRow("negative") << u"ArbreMenu.Items[-1].Text"_s << false << QString() << -1;
    }

    void indexedKeysParse()
    {
        QFETCH(QString, key);
        QFETCH(bool, grid);
        QFETCH(QString, view);
        QFETCH(int, index);
        const TextKey k = grid ? TextKey::gridColumn(key) : TextKey::treeItem(key);
        QCOMPARE(k.control, view);
        QCOMPARE(k.index, index);
    }

private:
    test::TestFolder m_folder;
};

QTEST_MAIN(TestLocalitzacio)
#include "tst_localitzacio.moc"
