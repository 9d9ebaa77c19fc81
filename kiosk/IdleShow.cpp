#include "kiosk/IdleShow.h"

#include "menus/Idiomes.h"

#include <QFileInfo>

namespace tavolin::idleshow {

bool isIdle(const TerminalState &state)
{
    return state.remainingLabel == noCredit && !state.startMenuShowing && !state.consoleShowing && !state.noticeShowing;
}

int PictureCycle::next()
{
    if (m_next > PictureCount) {
        m_next = 1;
    }
    return m_next;
}

QString picturePath(const QString &controllerFolder, const QString &pictureFolder, int number)
{
    return controllerFolder + u'/' + pictureFolder + u"/imatges1024/image" + QString::number(number) + u".jpg";
}

QString slideShowFile(const QString &controllerFolder, const QString &code)
{
    const idiomes::Language *language = idiomes::language(code);
    if (!language) {
        return {};
    }
    const QString folder = controllerFolder + u'/' + language->slideShowFolder + u'/';
    for (const char *name : {"presentacio.pps", "presentacio.ppsx", "presentacio.odp"}) {
        const QString path = folder + QLatin1String(name);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return {};
}

QStringList slideShowProcessNames(const QStringList &configured)
{
    return QStringList{QStringLiteral("pptview.exe"), QStringLiteral("powerpnt.exe")} + configured;
}

} // namespace tavolin::idleshow
