#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

namespace tavolin {

enum class MessageKind { Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
// Closed: the balloon was closed without a button (Escape, the window manager).
// Withdrawn: the program took it away (close()); nobody answered it.
enum class MessageResult { Ok, Yes, No, Closed, Withdrawn };

// Every message to the customer or the operator goes through this seam: a modal balloon with a
// title, a kind, a text and buttons, returning the pressed button. Timers keep firing while it
// shows, and `close()` takes away the balloon that is showing (its result is Withdrawn).
class Asistent
{
public:
    virtual ~Asistent() = default;

    void setTitle(const QString &title) { m_title = title; }
    const QString &title() const { return m_title; }

    // The button captions in the kiosk's language; an empty text keeps the built-in caption.
    void setButtonTexts(const QString &ok, const QString &yes, const QString &no)
    {
        m_ok = ok;
        m_yes = yes;
        m_no = no;
    }

    // The title and button captions of another balloon, so that two seams read alike.
    void copyTextsFrom(const Asistent &other)
    {
        m_title = other.m_title;
        m_ok = other.m_ok;
        m_yes = other.m_yes;
        m_no = other.m_no;
    }

    virtual MessageResult show(MessageKind kind, const QString &text, MessageButtons buttons = MessageButtons::Ok) = 0;
    virtual void close() = 0;
    virtual bool isShowing() const = 0;

protected:
    QString buttonText(MessageResult button) const;

private:
    QString m_title = QStringLiteral("Tavolin");
    QString m_ok;
    QString m_yes;
    QString m_no;
};

// The Qt balloon: a small frameless, always-on-top dialog centred on the screen, run with exec().
// Several may be nested (a balloon opened from a timer while another waits); close() closes all.
class BalloonAsistent final : public Asistent
{
public:
    explicit BalloonAsistent(QWidget *parent = nullptr);
    ~BalloonAsistent() override;

    MessageResult show(MessageKind kind, const QString &text, MessageButtons buttons = MessageButtons::Ok) override;
    void close() override;
    bool isShowing() const override;

private:
    QWidget *m_parent;
    QList<QPointer<QDialog>> m_showing;
};

} // namespace tavolin
