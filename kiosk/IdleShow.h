#pragma once

#include <QString>
#include <QStringList>

namespace tavolin {

// The idle presentation's rules, without widgets: when it starts, which picture comes next,
// where its files are and which processes make up a running slide show.
namespace idleshow {

// The bar reads this when there is no credit left.
inline constexpr QStringView noCredit = u"00:00:00";

// What the presentation timer looks at.
struct TerminalState
{
    QString remainingLabel; // the bar's remaining time, "hh:mm:ss"
    bool startMenuShowing = false;
    bool consoleShowing = false;
    bool noticeShowing = false;
};

// An idle terminal: no credit, and neither the start menu, the console nor the out-of-service
// notice on screen.
bool isIdle(const TerminalState &state);

// The picture show's counter: pictures 1 to 8 in turn. A step names the picture to load; the
// counter moves on only once that picture has loaded, so a missing picture is tried again at
// every step while the last good one stays on screen.
class PictureCycle
{
public:
    static constexpr int PictureCount = 8;

    void restart() { m_next = 1; }
    // The picture the next step loads (the counter wraps from 9 back to 1 here).
    int next();
    // The picture `next()` named has loaded.
    void loaded() { ++m_next; }

private:
    int m_next = 1;
};

// controllerFolder/pictureFolder/imatges1024/image<n>.jpg
QString picturePath(const QString &controllerFolder, const QString &pictureFolder, int number);

// The slide-show file of the language `code` in its folder: an operator's own "presentacio.pps"
// (or .ppsx) first, else the delivered "presentacio.odp". Empty for a code outside the five or
// when the folder holds none of them.
QString slideShowFile(const QString &controllerFolder, const QString &code);

// The names that make up a running slide show: the two viewer names and the platform's own
// ([programs] slideshowprocesses).
QStringList slideShowProcessNames(const QStringList &configured);

} // namespace idleshow
} // namespace tavolin
