#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavolin::test {

// A loopback SMTP server (aiosmtpd run by /usr/bin/python3) for one test: started on a free port,
// stopped by its PID when the object goes. It stores what it accepts, refuses chosen recipients,
// holds messages for others, and offers STARTTLS and a login when given a certificate and a user.
class SmtpServer
{
public:
    struct Options
    {
        QStringList refuse; // recipients refused at RCPT
        QList<QPair<QString, double>> delay; // recipient, seconds held before the DATA reply
        QString certificate; // PEM chain and key: STARTTLS is offered
        QString key;
        QString user; // a login is offered (after STARTTLS when there is a certificate)
        QString password;
    };

    // One message as the server took it, and as a mail program decodes it.
    struct Received
    {
        QByteArray raw; // the DATA bytes, line ends as they came
        QString from;
        QStringList to;
        bool tls = false;
        QString login;
        QString subject;
        QString text;
        QJsonObject meta; // everything else the server noted ("header date", "header message-id", ...)
        QList<QPair<QString, QByteArray>> attachments; // file name, bytes
    };

    explicit SmtpServer(const QString &workFolder, Options options = {});
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    // Starts the server and waits until it takes connections; false (with the reason in
    // error()) when it could not.
    bool start();
    const QString &error() const { return m_error; }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    int count() const;
    QList<Received> messages() const;

private:
    QString m_folder;
    Options m_options;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A private certificate authority and a server certificate it signed for "localhost" and
// 127.0.0.1, made with the openssl command in `folder`: ca.pem, server.pem, server.key.
bool makeTestCertificates(const QString &folder, QString *error = nullptr);

} // namespace tavolin::test
