#pragma once

#include <QTextBrowser>

// The start page. Links whose address starts with "app:" (in any case) are commands for
// the window: the text after the prefix is handed on through `command`. Every other
// link opens inside the pane.
class CHtmlCtrl : public QTextBrowser {
    Q_OBJECT
public:
    explicit CHtmlCtrl(QWidget* parent);
    // Follows a link as a click on it would.
    void FollowLink(const QUrl& url);

signals:
    void command(const QByteArray& text);
};
