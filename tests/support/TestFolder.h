#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tavolin::test {

// A fresh controller folder in a temporary tree, with documents and desktop folders inside it
// and a platform file that keeps every outside effect inside the tree.
class TestFolder
{
public:
    TestFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    QString controllerFolder() const { return m_dir.filePath(QStringLiteral("controller")); }
    QString documentsFolder() const { return m_dir.filePath(QStringLiteral("home/documents")); }
    QString desktopFolder() const { return m_dir.filePath(QStringLiteral("home/desktop")); }
    QString profilesFolder() const { return m_dir.filePath(QStringLiteral("profiles")); }
    QString stagingFolder() const { return m_dir.filePath(QStringLiteral("cdburn")); }
    // The CD recorder of the platform file writes this image file.
    QString cdImage() const { return m_dir.filePath(QStringLiteral("cd/image.iso")); }
    QString restartLog() const { return m_dir.filePath(QStringLiteral("restart.log")); }

    // Writes `relative` (inside the tree) with `contents`, creating folders.
    bool write(const QString &relative, const QByteArray &contents) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// The INI text `file` with every value of `lines` ("[section]", "key=value") put into it,
// replacing the same keys.
QByteArray withIniLines(const QByteArray &file, const QByteArray &lines);

// The source tree and the build tree, as the test runner passes them.
QString sourceDir();
QString buildDir();

} // namespace tavolin::test
