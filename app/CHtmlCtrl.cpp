/*
 * Routes a clicked link either out as a command or back into the pane's own navigation.
 */
#include "app/CHtmlCtrl.h"

CHtmlCtrl::CHtmlCtrl(QWidget* parent) : QTextBrowser(parent)
{
    // Otherwise the browser would navigate on a click by itself.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CHtmlCtrl::FollowLink);
}

void CHtmlCtrl::FollowLink(const QUrl& url)
{
    const QString address = url.toString(QUrl::PrettyDecoded);
    if (address.startsWith(QLatin1String("app:"), Qt::CaseInsensitive)) {
        emit command(address.mid(4).toLocal8Bit());
        return;
    }
    setSource(source().resolved(url));
}
