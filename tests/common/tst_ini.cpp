/*
 * Tests IniFile, a section-and-key text file reader and writer, against the exact bytes it leaves
 * on disk. Before each test, init() creates a new test::TestFolder and points m_path at the
 * settings file inside it. Most tests either seed that file with writeBytes or let IniFile create
 * it, then call IniFile, then compare the bytes with fileBytes or read them back. writeAs and
 * readAs pick the typed accessor from a Kind column, so one data table can cover every type.
 * defaultFor gives a fallback that no row parses to, so a reader that fell back can be told apart
 * from one that parsed. Together the rows fix the format: CRLF for new lines, Windows-1252 text,
 * decimal comma, day-first dates, names matched without case, untouched lines kept byte for byte,
 * and a fresh file read on every call.
 */
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

// Carried as a data column so that one table row can name which typed IniFile accessor writeAs and
// readAs call.
enum class Kind { Text, Integer, Bool, Float, Time, Date, DateTime };

// The table-driven tests read and write only this section and key, and their expected bytes spell
// them as "[settings]" and "k=", so changing either value means changing those byte literals too.
const QString Section = QStringLiteral("settings");
const QString Key = QStringLiteral("k");

// Converts the row's QVariant to the writer's parameter type; Time goes in as milliseconds held in
// a qint64. The returned Status is used directly in QVERIFY.
Status writeAs(IniFile &ini, Kind kind, const QString &section, const QString &key, const QVariant &value)
{
    switch (kind) {
    case Kind::Text:
        return ini.writeString(section, key, value.toString());
    case Kind::Integer:
        return ini.writeInteger(section, key, value.toInt());
    case Kind::Bool:
        return ini.writeBool(section, key, value.toBool());
    case Kind::Float:
        return ini.writeFloat(section, key, value.toDouble());
    case Kind::Time:
        return ini.writeTime(section, key, value.toLongLong());
    case Kind::Date:
        return ini.writeDate(section, key, value.toDate());
    case Kind::DateTime:
        return ini.writeDateTime(section, key, value.toDateTime());
    }
    // Reached only for a value outside the enum; a failure Status makes the caller's QVERIFY fail
    // instead of passing silently.
    return Status::failure(QStringLiteral("unknown kind"));
}

// Wraps each typed reader's result in a QVariant so it can be QCOMPAREd against the table's
// expected QVariant; the fallback is converted to the reader's own type first.
QVariant readAs(const IniFile &ini, Kind kind, const QString &section, const QString &key, const QVariant &fallback)
{
    switch (kind) {
    case Kind::Text:
        return ini.readString(section, key, fallback.toString());
    case Kind::Integer:
        return ini.readInteger(section, key, fallback.toInt());
    case Kind::Bool:
        return ini.readBool(section, key, fallback.toBool());
    case Kind::Float:
        return ini.readFloat(section, key, fallback.toDouble());
    case Kind::Time:
        // Time goes through QVariant::fromValue, matching how the rows build their expected times
        // with QVariant::fromValue(hms(...)).
        return QVariant::fromValue(ini.readTime(section, key, fallback.toLongLong()));
    case Kind::Date:
        return ini.readDate(section, key, fallback.toDate());
    case Kind::DateTime:
        return ini.readDateTime(section, key, fallback.toDateTime());
    }
    // An empty QVariant equals none of the expected values, so an unknown kind fails the
    // comparison.
    return {};
}

// A default of each reader's type that no row of the tables produces by parsing.
QVariant defaultFor(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("<default>");
    case Kind::Integer:
        return -99;
    case Kind::Bool:
        // Because the Bool fallback is true, a reader that fails to parse still returns true, so a
        // false result can only have come from parsing a stored "0".
        return true;
    case Kind::Float:
        return -99.5;
    case Kind::Time:
        return QVariant::fromValue(qint64(4242000));
    case Kind::Date:
        return QDate(1999, 9, 9);
    case Kind::DateTime:
        return QDateTime(QDate(1999, 9, 9), QTime(9, 9, 9));
    }
    return {};
}

// Returns milliseconds. Hours are widened to qint64 before multiplying, and are not limited to 24:
// hms(14, 5, 0) = ((14*60+5)*60+0)*1000 = 50700000, and hms(25, 10, 0) = 1510*60*1000 = 90600000.
qint64 hms(int h, int m, int s)
{
    return ((qint64(h) * 60 + m) * 60 + s) * 1000;
}

// A file that cannot be opened yields the marker "<unreadable>" rather than empty bytes, so a
// missing file fails a byte comparison visibly instead of matching an empty expectation.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return f.readAll();
}

// Truncates or creates the file and succeeds only if every byte was written. Writing empty bytes
// still creates a zero-length file, because 0 == 0. QFile does not create parent folders, so the
// folder must already exist.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Uses POSIX stat on the path encoded for the local file system and keeps the permission bits,
// including setuid, setgid and sticky, through the 07777 mask. Returns -1 when stat fails, so a
// missing file never matches an expected mode.
int modeOf(const QString &path)
{
    struct stat st
    { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Registration lets Kind and std::optional<QString> serve as QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace QTest {
// Lets QCOMPARE print optional values on failure. A present value is shown in quotes and a missing
// one as "(absent)", so an empty value and a missing key look different. qstrdup is used because
// QTest frees the returned string with delete[].
template<>
char *toString(const std::optional<QString> &value)
{
    return value ? QTest::toString(u'"' + *value + u'"') : qstrdup("(absent)");
}
} // namespace QTest

class TestIni : public QObject
{
    Q_OBJECT

private:
    // Replaced in init() before every test function and every data row, which destroys the
    // previous folder. m_path is the settings file inside this folder's controller folder.
    std::unique_ptr<test::TestFolder> m_folder;
    QString m_path;

private Q_SLOTS:
    // Test mode makes QStandardPaths return test-only locations, so nothing the run writes there
    // touches the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_folder = std::make_unique<test::TestFolder>();
        // Stops the test before m_path is derived from a folder that could not be set up.
        QVERIFY(m_folder->isValid());
        m_path = keys::infoTavolinPath(m_folder->controllerFolder());
    }

    // Each type is written in its documented form and reads back as the value written.
    void writtenForm_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("value");
        // The exact bytes expected after "k=" on the key's line.
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("text") << Kind::Text << QVariant(QStringLiteral("COM2")) << QByteArray("COM2");
        // The euro sign becomes the single byte it has in Windows-1252.
        QTest::newRow("text with euro sign") << Kind::Text << QVariant(QStringLiteral("€")) << QByteArray("\x80");
        QTest::newRow("text keeps blanks") << Kind::Text << QVariant(QStringLiteral(" a b ")) << QByteArray(" a b ");
        // Nothing follows the '='. Reading it back gives the empty string rather than "<default>",
        // because the key is present.
        QTest::newRow("empty text") << Kind::Text << QVariant(QString()) << QByteArray();
        QTest::newRow("integer") << Kind::Integer << QVariant(42) << QByteArray("42");
        QTest::newRow("negative integer") << Kind::Integer << QVariant(-7) << QByteArray("-7");
        QTest::newRow("true") << Kind::Bool << QVariant(true) << QByteArray("1");
        QTest::newRow("false") << Kind::Bool << QVariant(false) << QByteArray("0");
        QTest::newRow("float with decimal comma") << Kind::Float << QVariant(12.5) << QByteArray("12,5");
        QTest::newRow("float tenth") << Kind::Float << QVariant(0.1) << QByteArray("0,1");
        // A whole number is written without a decimal part.
        QTest::newRow("whole float") << Kind::Float << QVariant(3.0) << QByteArray("3");
        QTest::newRow("negative float") << Kind::Float << QVariant(-0.25) << QByteArray("-0,25");
        QTest::newRow("time") << Kind::Time << QVariant::fromValue(hms(14, 5, 0)) << QByteArray("14:05:00");
        QTest::newRow("five and a half minutes")
            << Kind::Time << QVariant::fromValue(hms(0, 5, 30)) << QByteArray("00:05:30");
        // Hours are not wrapped at 24: 90600000 ms is written as 25:10:00.
        QTest::newRow("time over a day") << Kind::Time << QVariant::fromValue(hms(25, 10, 0)) << QByteArray("25:10:00");
        QTest::newRow("midnight") << Kind::Time << QVariant::fromValue(qint64(0)) << QByteArray("00:00:00");
        QTest::newRow("date") << Kind::Date << QVariant(QDate(2005, 12, 25)) << QByteArray("25/12/2005");
        // Date and time are separated by one blank, each in its own format.
        QTest::newRow("date and time") << Kind::DateTime << QVariant(QDateTime(QDate(2006, 1, 5), QTime(8, 3, 9)))
                                       << QByteArray("05/01/2006 08:03:09");
    }

    // Each row starts with no file. The file must contain exactly one section line and one key
    // line, both ending in CRLF. A separate IniFile then reads the value back, with defaultFor as
    // the fallback so that a failed parse shows up as the default.
    void writtenForm()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);

        IniFile ini(m_path);
        QVERIFY(writeAs(ini, kind, Section, Key, value));
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nk=" + stored + "\r\n"));
        QCOMPARE(readAs(IniFile(m_path), kind, Section, Key, defaultFor(kind)), value);
    }

    // What each reader makes of text found in the file, including text it cannot parse.
    void readParsing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        // The fallback values the rows expect when the stored text cannot be parsed.
        const QVariant noInt = defaultFor(Kind::Integer);
        const QVariant noFloat = defaultFor(Kind::Float);
        const QVariant noTime = defaultFor(Kind::Time);
        const QVariant noDate = defaultFor(Kind::Date);

        // Blanks around the number are ignored.
        QTest::newRow("integer with blanks") << Kind::Integer << QByteArray(" 42 ") << QVariant(42);
        QTest::newRow("integer from letters") << Kind::Integer << QByteArray("abc") << noInt;
        QTest::newRow("integer from empty") << Kind::Integer << QByteArray("") << noInt;
        // A decimal number is refused rather than cut to 4.
        QTest::newRow("integer from float") << Kind::Integer << QByteArray("4,5") << noInt;
        // This is one more than the largest int, so the reader returns the fallback instead of a
        // wrapped value.
        QTest::newRow("integer overflow") << Kind::Integer << QByteArray("2147483648") << noInt;

        QTest::newRow("bool 1") << Kind::Bool << QByteArray("1") << QVariant(true);
        QTest::newRow("bool 0") << Kind::Bool << QByteArray("0") << QVariant(false);
        // Any non-zero integer reads as true.
        QTest::newRow("bool -1 is true") << Kind::Bool << QByteArray("-1") << QVariant(true);
        QTest::newRow("bool 2 is true") << Kind::Bool << QByteArray("2") << QVariant(true);
        // The default of this column is true, so "not a number" must not read as false.
        QTest::newRow("bool from word") << Kind::Bool << QByteArray("false") << QVariant(true);

        QTest::newRow("float decimal comma") << Kind::Float << QByteArray("12,5") << QVariant(12.5);
        // The reader accepts a decimal point even though the default writer uses a comma.
        QTest::newRow("float decimal point") << Kind::Float << QByteArray("12.5") << QVariant(12.5);
        QTest::newRow("float written as integer 0") << Kind::Float << QByteArray("0") << QVariant(0.0);
        QTest::newRow("float with blanks") << Kind::Float << QByteArray(" 3 ") << QVariant(3.0);
        QTest::newRow("float negative") << Kind::Float << QByteArray("-1,5") << QVariant(-1.5);
        QTest::newRow("float from letters") << Kind::Float << QByteArray("letras") << noFloat;
        // A mix of both marks is refused as a whole.
        QTest::newRow("float with thousands mark") << Kind::Float << QByteArray("1.234,5") << noFloat;
        QTest::newRow("float from empty") << Kind::Float << QByteArray("") << noFloat;

        QTest::newRow("time") << Kind::Time << QByteArray("14:05:00") << QVariant::fromValue(hms(14, 5, 0));
        QTest::newRow("time over a day") << Kind::Time << QByteArray("25:10:00") << QVariant::fromValue(hms(25, 10, 0));
        // Seconds may be left out: "7:30" gives hms(7, 30, 0).
        QTest::newRow("time without seconds") << Kind::Time << QByteArray("7:30") << QVariant::fromValue(hms(7, 30, 0));
        // Minutes are range-checked even though hours are not.
        QTest::newRow("time minutes out of range") << Kind::Time << QByteArray("10:61:00") << noTime;
        QTest::newRow("time from letters") << Kind::Time << QByteArray("ab:cd:ef") << noTime;
        QTest::newRow("time from empty") << Kind::Time << QByteArray("") << noTime;

        QTest::newRow("date") << Kind::Date << QByteArray("25/12/2005") << QVariant(QDate(2005, 12, 25));
        QTest::newRow("date one-digit parts") << Kind::Date << QByteArray("5/1/2006") << QVariant(QDate(2006, 1, 5));
        // The parts are valid numbers but 31 February does not exist, so the fallback is returned.
        QTest::newRow("date that does not exist") << Kind::Date << QByteArray("31/02/2005") << noDate;
        QTest::newRow("date from letters") << Kind::Date << QByteArray("mañana") << noDate;
    }

    void readParsing()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        // The file is written directly, so the reader meets text the writer would never produce.
        QVERIFY(writeBytes(m_path, "[settings]\r\nk=" + stored + "\r\n"));
        QCOMPARE(readAs(IniFile(m_path), kind, Section, Key, defaultFor(kind)), expected);
    }

    // Missing file, section or key, or a file that cannot be read, give every reader its default.
    void defaultsWhenAbsent_data()
    {
        // The "empty file" row uses QByteArray(""), which is not null, so it creates a zero-length
        // file, while the "no file" row creates none.
        QTest::addColumn<QByteArray>("contents"); // null: no file at all
        QTest::addColumn<bool>("pathIsFolder");

        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray("") << false;
        QTest::newRow("other section only") << QByteArray("[correu]\r\nk=5\r\n") << false;
        QTest::newRow("section without the key") << QByteArray("[settings]\r\nother=5\r\n") << false;
        QTest::newRow("key only in a comment") << QByteArray("[settings]\r\n;k=5\r\n") << false;
        // m_path is made a folder, so opening it as a file fails.
        QTest::newRow("unreadable path") << QByteArray() << true;
    }

    void defaultsWhenAbsent()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, pathIsFolder);

        if (pathIsFolder) {
            QVERIFY(QDir().mkpath(m_path));
        } else if (!contents.isNull()) {
            QVERIFY(writeBytes(m_path, contents));
        }
        // A single const IniFile serves every reader below.
        const IniFile ini(m_path);
        // Every Kind must hand back its own fallback unchanged.
        for (Kind kind : {Kind::Text, Kind::Integer, Kind::Bool, Kind::Float, Kind::Time, Kind::Date, Kind::DateTime}) {
            QCOMPARE(readAs(ini, kind, Section, Key, defaultFor(kind)), defaultFor(kind));
        }
        // readRaw reports absence as an empty optional rather than an empty string.
        QVERIFY(!ini.readRaw(Section, Key).has_value());
    }

    // Sections and keys match without regard to case and surrounding blanks; the value is the rest
    // of the line after the first '='.
    void names_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("expected");

        const QString settings = keys::settings;
        QTest::newRow("key written in capitals")
            << QByteArray("[settings]\r\nIMPTOTAL=12,5\r\n") << settings << keys::imptotal << std::optional(u"12,5"_s);
        QTest::newRow("impTotal is imptotal")
            << QByteArray("[settings]\r\nimpTotal=3\r\n") << settings << keys::imptotal << std::optional(u"3"_s);
        // The key constant carries a trailing blank and still matches the blank-free name in the
        // file.
        QTest::newRow("reader asks with a trailing blank")
            << QByteArray("[settings]\r\nckPresentacioPW=1\r\n") << settings << keys::ckPresentacioPWBlank
            << std::optional(u"1"_s);
        QTest::newRow("file has a trailing blank") << QByteArray("[settings]\r\nckPresentacioPW =1\r\n") << settings
                                                   << keys::ckPresentacioPW << std::optional(u"1"_s);
        // Blanks inside the brackets, and a leading run of spaces and a tab around the key, are
        // all ignored.
        QTest::newRow("blanks around both names")
            << QByteArray("[ Settings ]\r\n  FitFondo\t=x\r\n") << settings << u"fitfondo"_s << std::optional(u"x"_s);
        QTest::newRow("section in capitals")
            << QByteArray("[SETTINGS]\r\nverPC=2\r\n") << settings << keys::verpc << std::optional(u"2"_s);
        QTest::newRow("value keeps later equals signs")
            << QByteArray("[settings]\r\npassword=a=b=\r\n") << settings << keys::password << std::optional(u"a=b="_s);
        // The value is not trimmed, and a ';' inside it is not a comment.
        QTest::newRow("value is the rest of the line")
            << QByteArray("[settings]\r\nk= a ; b \r\n") << settings << Key << std::optional(u" a ; b "_s);
        // A key with nothing after '=' is present, with an empty value, not absent.
        QTest::newRow("empty value is present")
            << QByteArray("[settings]\r\nk=\r\n") << settings << Key << std::optional(QString());
        // Keys that differ only in case are the same key; the first occurrence is read.
        QTest::newRow("first of two equal keys wins")
            << QByteArray("[settings]\r\nk=1\r\nK=2\r\n") << settings << Key << std::optional(u"1"_s);
        QTest::newRow("key of another section")
            << QByteArray("[correu]\r\nk=1\r\n[settings]\r\nj=2\r\n") << settings << Key << std::optional<QString>();
        // A key above the first section line belongs to no section.
        QTest::newRow("key before any section")
            << QByteArray("k=1\r\n[settings]\r\n") << settings << Key << std::optional<QString>();
        QTest::newRow("commented key") << QByteArray("[settings]\r\n ;k=1\r\n") << settings << Key
                                       << std::optional<QString>();
        // Text after the closing bracket does not stop the section from matching.
        QTest::newRow("section line with a comment")
            << QByteArray("[correu] ; report\r\nASUNTO=x\r\n") << keys::correu << keys::ASUNTO << std::optional(u"x"_s);
        QTest::newRow("LF line ends") << QByteArray("[settings]\nk=v\n") << settings << Key << std::optional(u"v"_s);
    }

    void names()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, expected);

        QVERIFY(writeBytes(m_path, contents));
        // readRaw gives the stored text without typed parsing, so the rows test name matching
        // alone.
        QCOMPARE(IniFile(m_path).readRaw(section, key), expected);
    }

    // A write finds the key however the file spells it, and keeps that spelling.
    void writeKeepsTheFilesSpelling()
    {
        // The file spells the section in capitals and the key with a trailing blank or in mixed
        // case. Each write must replace only the value and leave the name exactly as the file
        // spells it.
        QVERIFY(writeBytes(m_path, "[SETTINGS]\r\nckPresentacioPW =0\r\nimpTotal=1\r\n"));
        IniFile ini(m_path);
        QVERIFY(ini.writeInteger(keys::settings, keys::ckPresentacioPWBlank, 1));
        QVERIFY(ini.writeFloat(keys::settings, keys::imptotal, 2.5));
        QCOMPARE(fileBytes(m_path), QByteArray("[SETTINGS]\r\nckPresentacioPW =1\r\nimpTotal=2,5\r\n"));
    }

    void writeCreatesFileAndSection()
    {
        // The "ftp" folder does not exist yet either.
        const QString configFtp = keys::configFtpPath(m_folder->controllerFolder());
        // The file and its missing folder are created. The key is written as the constant spells
        // it.
        QVERIFY(IniFile(configFtp).writeInteger(keys::settings, keys::verpc, 1));
        QCOMPARE(fileBytes(configFtp), QByteArray("[settings]\r\nverpc=1\r\n"));

        QVERIFY(writeBytes(m_path, "[correu]\r\nASUNTO=x\r\n"));
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::COM, u"COM2"_s));
        // A section the file lacks is appended after the existing content.
        QCOMPARE(fileBytes(m_path), QByteArray("[correu]\r\nASUNTO=x\r\n[settings]\r\nCOM=COM2\r\n"));

        // A new key goes after the section's last key, before the blank line that ends it.
        QVERIFY(writeBytes(m_path, "[settings]\r\nCOM=COM1\r\n\r\n[correu]\r\nASUNTO=x\r\n"));
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::idioma, u"ale"_s));
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nCOM=COM1\r\nidioma=ale\r\n\r\n[correu]\r\nASUNTO=x\r\n"));

        // A last line without a line break still ends up on a line of its own.
        QVERIFY(writeBytes(m_path, "[settings]\r\nCOM=COM1"));
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::idioma, u"fra"_s));
        // This reader is reused after the next write below, so the later checks also show that
        // each read reloads the file.
        const IniFile ini(m_path);
        QCOMPARE(ini.readString(keys::settings, keys::COM), u"COM1"_s);
        QCOMPARE(ini.readString(keys::settings, keys::idioma), u"fra"_s);

        // So does a last line cut after a lone CR, in a file of LF line ends, whose value itself
        // ends in a CR.
        QVERIFY(writeBytes(m_path, "[settings]\nCOM=COM1\r\r"));
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::idioma, u"fra"_s));
        QCOMPARE(ini.readString(keys::settings, keys::COM), u"COM1\r"_s);
        QCOMPARE(ini.readString(keys::settings, keys::idioma), u"fra"_s);
    }

    // "infotavolin.ini" and "VER.INI" are the files the readers and writers name in other cases;
    // a file with the exact name wins.
    void fileNameMatchesWithoutCase()
    {
        // An existing file whose name differs from m_path only in case.
        const QString lower = m_folder->filePath(u"controller/infotavolin.ini"_s);
        QVERIFY(writeBytes(lower, "[settings]\r\nCOM=COM2\r\n"));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(keys::settings, keys::COM), u"COM2"_s);
        QVERIFY(ini.writeInteger(keys::settings, keys::contaconexions, 3));
        // The write went into the lower-case file, and no second file was created at m_path.
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(fileBytes(lower), QByteArray("[settings]\r\nCOM=COM2\r\ncontaconexions=3\r\n"));

        const QString verIni = keys::verIniPath(m_folder->controllerFolder());
        QVERIFY(QDir().mkpath(m_folder->filePath(u"controller/ftp"_s)));
        // Both the file name and the section name differ in case from what the caller asks for.
        QVERIFY(writeBytes(m_folder->filePath(u"controller/ftp/VER.INI"_s), "[SETTINGS]\r\nverftp=7\r\n"));
        QCOMPARE(IniFile(verIni).readString(keys::settings, keys::verftp, u"0"_s), u"7"_s);

        // Once a file with the exact name exists, reads go to it instead.
        QVERIFY(writeBytes(m_path, "[settings]\r\nCOM=COM1\r\n"));
        QCOMPARE(ini.readString(keys::settings, keys::COM), u"COM1"_s);
    }

    void writeFailureIsReturned()
    {
        // "plainfile" is a regular file, so no path beneath it can be created.
        QVERIFY(writeBytes(m_folder->filePath(u"plainfile"_s), "x"));
        IniFile ini(m_folder->filePath(u"plainfile/infoTavolin.ini"_s));
        QVERIFY(!ini.writeInteger(keys::settings, keys::contaconexions, 1));
        // The failed write left the blocking file unchanged.
        QCOMPARE(fileBytes(m_folder->filePath(u"plainfile"_s)), QByteArray("x"));
    }

    // Lines, comments and order that a write does not touch stay byte for byte as they were.
    void untouchedLinesStayIdentical_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");

        // The body mixes the lines a rewrite must keep: a comment, a blank line, backslashes in a
        // value, a line without '=', a line starting with '#', which is read as an ordinary line,
        // and a line of blanks only.
        const QByteArray body = "; Tavolin settings\r\n"
                                "\r\n"
                                "[settings]\r\n"
                                "ruta=C:\\Tavolin\\BD\\\r\n"
                                "  odd line without an equals sign  \r\n"
                                "COM=COM1\r\n"
                                "# hash=not a comment\r\n"
                                "   \t\r\n"
                                "[correu]\r\n"
                                "ASUNTO=Informe\r\n";
        QByteArray changed = body;
        // Only COM's value differs between the two rows' bytes.
        changed.replace("COM=COM1", "COM=COM2");
        QTest::newRow("CRLF") << body << changed;

        QByteArray lf = body, lfChanged = changed;
        // QByteArray::replace changes the array in place and returns it, so the row gets LF
        // versions of both copies.
        QTest::newRow("LF") << lf.replace("\r\n", "\n") << lfChanged.replace("\r\n", "\n");

        // Removing the last two bytes drops the final CRLF, so COM is no longer on the last line
        // and the file ends without a line break.
        QTest::newRow("no line break at the end") << body.chopped(2) << changed.chopped(2);
        // Each line keeps its own line end after the rewrite.
        QTest::newRow("mixed line ends") << QByteArray("[settings]\r\nCOM=COM1\nruta=x\r\nk=\n")
                                         << QByteArray("[settings]\r\nCOM=COM2\nruta=x\r\nk=\n");
        // A lone CR inside a CRLF file is kept as part of its line, not read as a line break.
        QTest::newRow("carriage return inside a line") << QByteArray("[settings]\r\nCOM=COM1\r\nodd\rline\r\n")
                                                       << QByteArray("[settings]\r\nCOM=COM2\r\nodd\rline\r\n");

        // Every byte of the code page, the five undefined ones included.
        QByteArray allBytes = ";";
        // The loop starts at 1 so that NUL is left out; CR and LF are skipped because they would
        // end the comment.
        for (int b = 1; b < 256; ++b) {
            if (b != '\n' && b != '\r') {
                allBytes.append(char(b));
            }
        }
        QTest::newRow("every byte in a comment") << QByteArray(allBytes + "\r\n[settings]\r\nCOM=COM1\r\n")
                                                 << QByteArray(allBytes + "\r\n[settings]\r\nCOM=COM2\r\n");
    }

    void untouchedLinesStayIdentical()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);

        QVERIFY(writeBytes(m_path, before));
        // The key already exists, so only its value changes.
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::COM, u"COM2"_s));
        QCOMPARE(fileBytes(m_path), after);
    }

    void windows1252OnDisk_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("euro sign") << u"€"_s << QByteArray("\x80");
        QTest::newRow("umlaut") << u"Schwätzchen"_s << QByteArray("Schw\xE4tzchen");
        QTest::newRow("acute accent") << u"Versión"_s << QByteArray("Versi\xF3n");
        QTest::newRow("upper half of the code page")
            << u"Œuvre – „ok“ ©"_s << QByteArray("\x8Cuvre \x96 \x84ok\x93 \xA9");
    }

    // Checks the bytes Windows-1252 gives these characters, then reads them back through a new
    // IniFile.
    void windows1252OnDisk()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, stored);

        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::Moneda, value));
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nMoneda=" + stored + "\r\n"));
        QCOMPARE(IniFile(m_path).readString(keys::settings, keys::Moneda), value);
    }

    // Whatever text is written reads back the same, beside other values that must not change.
    void textReadsBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");

        QTest::newRow("euro sign") << u"€"_s;
        QTest::newRow("accented") << u"Versión Schwätzchen"_s;
        // These characters' code-page bytes would also form valid UTF-8, so reading them back must
        // not decode them as UTF-8.
        QTest::newRow("code-page bytes that look like UTF-8") << u"Ã©"_s;
        // These characters have no Windows-1252 byte, yet they must still read back equal.
        QTest::newRow("outside the code page") << u"Ωmega 日本"_s;
        // U+0081 maps to one of the code page's undefined bytes.
        QTest::newRow("undefined code-page byte") << u"a\u0081b"_s;
        QTest::newRow("looks like a section") << u"[correu]"_s;
        QTest::newRow("looks like a comment") << u";x=1"_s;
        QTest::newRow("equals signs") << u"=a=b="_s;
        QTest::newRow("path") << u"d:\\~TAVO~\\fondos\\fondo.bmp"_s;
    }

    void textReadsBackAsWritten()
    {
        QFETCH(QString, value);

        // One writer makes three writes; the two neighbouring values check that the third write
        // leaves them alone.
        IniFile writer(m_path);
        QVERIFY(writer.writeString(keys::settings, keys::Moneda, u"€"_s));
        QVERIFY(writer.writeString(keys::correu, keys::ASUNTO, u"Información"_s));
        QVERIFY(writer.writeString(keys::settings, keys::FitLogo, value));

        const IniFile reader(m_path);
        QCOMPARE(reader.readString(keys::settings, keys::FitLogo), value);
        QCOMPARE(reader.readString(keys::settings, keys::Moneda), u"€"_s);
        QCOMPARE(reader.readString(keys::correu, keys::ASUNTO), u"Información"_s);
        // Exactly two sections, in file order, so no value created a section of its own.
        QCOMPARE(reader.load().sections(), QStringList({keys::settings, keys::correu}));
    }

    // Windows-1252 bytes that are also valid UTF-8 must not change meaning on the way back.
    void codePageTextThatLooksLikeUtf8()
    {
        const QString value = u"Ã©"_s;
        // A new IniFile reads the value back, so it must come back from the file itself.
        QVERIFY(IniFile(m_path).writeString(keys::settings, keys::nomEmpresa, value));
        QCOMPARE(IniFile(m_path).readString(keys::settings, keys::nomEmpresa), value);
    }

    void utf8InputAccepted_data()
    {
        QTest::addColumn<QByteArray>("contents");

        QTest::newRow("plain") << QByteArray("[settings]\r\nMoneda=\xE2\x82\xAC\r\nidioma=Versi\xC3\xB3n\r\n");
        // The first three bytes are the UTF-8 byte-order mark, which must not become part of the
        // first section name.
        QTest::newRow("with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[settings]\r\nMoneda=\xE2\x82\xAC\r\nidioma=Versi\xC3\xB3n\r\n");
    }

    void utf8InputAccepted()
    {
        QFETCH(QByteArray, contents);

        QVERIFY(writeBytes(m_path, contents));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(keys::settings, keys::Moneda), u"€"_s);
        QCOMPARE(ini.readString(keys::settings, keys::idioma), u"Versión"_s);

        // After a write the file is Windows-1252 and still reads the same.
        QVERIFY(ini.writeString(keys::settings, keys::COM, u"COM1"_s));
        // After the write the byte-order mark is gone, the existing values are stored as single
        // code-page bytes, and COM is appended.
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nMoneda=\x80\r\nidioma=Versi\xF3n\r\nCOM=COM1\r\n"));
        QCOMPARE(ini.readString(keys::settings, keys::Moneda), u"€"_s);
    }

    // A value holding a line break must not start a key or a section of its own.
    void lineBreakCannotInject_data()
    {
        QTest::addColumn<QString>("value");

        QTest::newRow("CRLF") << u"x\r\npassword="_s;
        QTest::newRow("LF") << u"x\npassword="_s;
        QTest::newRow("CR") << u"x\rpassword="_s;
        QTest::newRow("section") << u"x\n[correu]\nASUNTO=spam"_s;
        // A break at the very start or end of the value must not start a line of its own either.
        QTest::newRow("leading break") << u"\npassword=\n"_s;
    }

    void lineBreakCannotInject()
    {
        QFETCH(QString, value);

        IniFile ini(m_path);
        QVERIFY(ini.writeString(keys::settings, keys::FitLogo, value));
        // No key and no section may come out of the value's text.
        QVERIFY(!ini.readRaw(keys::settings, keys::password).has_value());
        QVERIFY(!ini.readRaw(keys::correu, keys::ASUNTO).has_value());
        QCOMPARE(ini.sectionKeys(keys::settings), QStringList({keys::FitLogo}));
        QCOMPARE(ini.load().sections(), QStringList({keys::settings}));
        // The raw bytes are checked too, so no line in the file starts with the injected key.
        QVERIFY(!fileBytes(m_path).contains("\npassword"));
    }

    // Names that would break the file's structure are refused and nothing is written.
    void invalidNamesRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");

        // Each name would change how the file parses: an '=' or '[' in a key, a line break, a
        // blank key, a leading ';' that makes a comment, a ']' or line break in a section, or an
        // empty section.
        QTest::newRow("equals in key") << keys::settings << u"a=b"_s;
        QTest::newRow("bracket in key") << keys::settings << u"[x"_s;
        QTest::newRow("line break in key") << keys::settings << u"a\npassword"_s;
        QTest::newRow("blank key") << keys::settings << u"  "_s;
        QTest::newRow("key that reads as a comment") << keys::settings << u" ;ana"_s;
        QTest::newRow("closing bracket in section") << u"settings]x"_s << Key;
        QTest::newRow("line break in section") << u"x]\n[settings"_s << Key;
        QTest::newRow("empty section") << QString() << Key;
    }

    void invalidNamesRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);

        QVERIFY(!IniFile(m_path).writeString(section, key, u"v"_s));
        // The refusal happens before any file is created.
        QVERIFY(!QFile::exists(m_path));
    }

    // Every call reads the file afresh: a write by anyone is seen by the next read.
    void noCache()
    {
        // Two objects on the same path; each one's reads must see the other's writes and writes
        // made directly to the file.
        IniFile a(m_path);
        IniFile b(m_path);
        QCOMPARE(b.readInteger(keys::settings, keys::contaconexions, 0), 0);
        QVERIFY(a.writeInteger(keys::settings, keys::contaconexions, 1));
        QCOMPARE(b.readInteger(keys::settings, keys::contaconexions, 0), 1);
        QVERIFY(writeBytes(m_path, "[settings]\r\ncontaconexions=7\r\n"));
        QCOMPARE(a.readInteger(keys::settings, keys::contaconexions, 0), 7);
        QVERIFY(b.writeInteger(keys::settings, keys::contaconexions, 8));
        QCOMPARE(a.readInteger(keys::settings, keys::contaconexions, 0), 8);
    }

    void listAndDeleteKeys()
    {
        // The section holds a comment, a key with a trailing blank and a line without '='.
        const QByteArray before = "[usuaris]\r\nana=1\r\n;old=0\r\nBob =2\r\nodd\r\ncarla=3\r\n[other]\r\nx=1\r\n";
        QVERIFY(writeBytes(m_path, before));
        IniFile ini(m_path);
        // The section matches without case. Keys are listed in file order, trimmed, in their own
        // spelling, and without the comment or the line lacking '='.
        QCOMPARE(ini.sectionKeys(u"USUARIS"_s), QStringList({u"ana"_s, u"Bob"_s, u"carla"_s}));

        // The key matches without case; its whole line is removed and all other bytes stay.
        QVERIFY(ini.deleteKey(u"usuaris"_s, u"bob"_s));
        QCOMPARE(fileBytes(m_path), QByteArray("[usuaris]\r\nana=1\r\n;old=0\r\nodd\r\ncarla=3\r\n[other]\r\nx=1\r\n"));
        // Deleting what is not there changes nothing.
        QVERIFY(ini.deleteKey(u"usuaris"_s, u"x"_s));
        QVERIFY(ini.deleteKey(u"nosuch"_s, u"ana"_s));
        QCOMPARE(ini.sectionKeys(u"usuaris"_s), QStringList({u"ana"_s, u"carla"_s}));
        // The other section is untouched.
        QCOMPARE(ini.readInteger(u"other"_s, u"x"_s, 0), 1);
    }

    // Several values land in one write, or none of them does.
    void severalValuesInOneWrite()
    {
        QVERIFY(writeBytes(m_path, "[settings]\r\nimptotal=1\r\nold=x\r\n"));
        IniFile ini(m_path);
        // A std::nullopt value removes that key in the same write.
        QVERIFY(ini.writeValues({{keys::settings, keys::imptotal, u"1,1"_s}, {keys::settings, u"old"_s, std::nullopt},
            {u"correu"_s, u"ULTIM"_s, u"41"_s}}));
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nimptotal=1,1\r\n[correu]\r\nULTIM=41\r\n"));

        // One invalid name refuses the whole write.
        QVERIFY(!ini.writeValues({{keys::settings, keys::imptotal, u"9"_s}, {keys::settings, u"a=b"_s, u"1"_s}}));
        QCOMPARE(ini.readString(keys::settings, keys::imptotal), u"1,1"_s);
    }

    // Files holding passwords are readable by their owner alone.
    void privateFiles()
    {
        IniFile ini(m_path);
        // setPrivate is called before the first write, so the new file is created with mode 0600.
        ini.setPrivate(true);
        QVERIFY(ini.writeString(keys::settings, keys::txtContrasenyaFTP, u"secret"_s));
        QCOMPARE(modeOf(m_path), 0600);

        const QString other = keys::configFtpPath(m_folder->controllerFolder());
        QVERIFY(IniFile(other).writeString(keys::settings, keys::usuari, u"u"_s));
        // A file written without setPrivate is expected to get mode 0644.
        QCOMPARE(modeOf(other), 0644);
        IniFile narrowed(other);
        narrowed.setPrivate(true);
        // Setting private on an existing file narrows its mode on the next write.
        QVERIFY(narrowed.writeString(keys::settings, keys::contrasenya, u"p"_s));
        QCOMPARE(modeOf(other), 0600);
    }

    // Writer and reader agree under another regional profile; readers still take either mark.
    void otherRegionalProfile()
    {
        // The arguments are the decimal mark, then the date format, then the time format.
        const Regional english(QLatin1Char('.'), u"MM/dd/yyyy"_s, u"hh:mm:ss"_s);
        IniFile ini(m_path, english);
        QVERIFY(ini.writeFloat(Section, u"f"_s, 12.5));
        QVERIFY(ini.writeDate(Section, u"d"_s, QDate(2005, 12, 25)));
        QVERIFY(ini.writeTime(Section, u"t"_s, hms(25, 10, 0)));
        // Hours still go past 24 with this profile's time format.
        QCOMPARE(fileBytes(m_path), QByteArray("[settings]\r\nf=12.5\r\nd=12/25/2005\r\nt=25:10:00\r\n"));
        QCOMPARE(ini.readDate(Section, u"d"_s, {}), QDate(2005, 12, 25));
        QCOMPARE(ini.readTime(Section, u"t"_s, 0), hms(25, 10, 0));
        // The value is stored with a comma, which this profile does not use, and the reader still
        // accepts it.
        QVERIFY(ini.writeString(Section, u"f"_s, u"12,5"_s));
        QCOMPARE(ini.readFloat(Section, u"f"_s, 0), 12.5);

        // A two-digit year reads back as the year written.
        IniFile shortYear(m_path, Regional(QLatin1Char(','), u"dd/MM/yy"_s, u"HH:mm:ss"_s));
        // Years on both sides of 2000 must come back as written from their two stored digits.
        for (const QDate &date : {QDate(2005, 12, 25), QDate(2049, 1, 1), QDate(1999, 12, 31)}) {
            QVERIFY(shortYear.writeDate(Section, u"d"_s, date));
            QCOMPARE(shortYear.readDate(Section, u"d"_s, {}), date);
        }
    }
};

// Builds main() around a QCoreApplication without GUI; the .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
