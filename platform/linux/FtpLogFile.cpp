#include "platform/linux/FtpLogFile.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

QByteArray maskFtpSecrets(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    for (const char *command : {"PASS", "ACCT"}) {
        const QByteArray word(command);
        if (trimmed.size() >= word.size() && qstrnicmp(trimmed.constData(), command, word.size()) == 0 &&
            (trimmed.size() == word.size() || trimmed.at(word.size()) == ' ')) {
            return word + " ****";
        }
    }
    return trimmed;
}

FtpLogFile::FtpLogFile(QString path, qint64 limitBytes)
    : m_path(std::move(path))
    , m_limit(limitBytes)
{ }

FtpLogFile::~FtpLogFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FtpLogFile::open()
{
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        return false;
    }
    struct stat st
    { };
    m_size = ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
    return true;
}

void FtpLogFile::write(char direction, QByteArray text)
{
    if (direction == '>') {
        text = maskFtpSecrets(text);
    }
    // One line per entry: a reply that spans lines arrives line by line; stray breaks are folded.
    text = text.trimmed();
    text.replace('\r', ' ').replace('\n', ' ');
    const QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1() + ' ' +
        QByteArray::number(::getpid()) + ' ' + direction + ' ' + text + '\n';

    const std::lock_guard lock(m_mutex);
    if (m_fd < 0 && !open()) {
        return;
    }
    if (m_size + line.size() > m_limit) {
        const QByteArray name = QFile::encodeName(m_path);
        const QByteArray old = name + ".old";
        ::rename(name.constData(), old.constData());
        ::close(m_fd);
        m_fd = -1;
        if (!open()) {
            return;
        }
    }
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        left -= n;
    }
    m_size += line.size();
}

} // namespace tavolin
