/*
 * Asks for files and folders through Qt's static dialogs, which block until the user is done, and
 * opens folders in the desktop's file browser. Strings cross in the local 8-bit encoding, and
 * filters pass through QtFileFilter first.
 */
#include "platform/qt/QtShell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace platform {

QWidget* QtShell::Owner() const
{
    // Falls back to the active window when no owner was set or the owner has been destroyed.
    return owner ? owner.data() : QApplication::activeWindow();
}

std::vector<std::string> QtShell::OpenFiles(const std::string& title, const std::string& folder,
                                            const std::string& filter)
{
    // Cancelling gives an empty list, and so an empty result.
    const QStringList chosen =
        QFileDialog::getOpenFileNames(Owner(), QString::fromLocal8Bit(title.c_str()), QString::fromLocal8Bit(folder.c_str()),
                                      QString::fromLocal8Bit(QtFileFilter(filter).c_str()));
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(QDir::toNativeSeparators(path).toLocal8Bit().toStdString());
    return paths;
}

bool QtShell::ChooseFolder(const std::string& title, std::string& folder)
{
    // The dialog starts in the home folder: `folder` is output only and keeps its value on cancel.
    const QString chosen = QFileDialog::getExistingDirectory(Owner(), QString::fromLocal8Bit(title.c_str()), QDir::homePath());
    if (chosen.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen).toLocal8Bit().toStdString();
    return true;
}

bool QtShell::OpenFolder(const std::string& folder)
{
    // False when no launcher (xdg-open and its kin) is installed or it could not start.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(folder.c_str())));
}

bool QtShell::SaveFile(const std::string& title, const std::string& suggested, const std::string& filter,
                       std::string& path)
{
    // The dialog does not ask before returning the name of an existing file, so the caller has to
    // deal with overwriting. `path` changes only when a name was chosen.
    const QString chosen = QFileDialog::getSaveFileName(
        Owner(), QString::fromLocal8Bit(title.c_str()), QString::fromLocal8Bit(suggested.c_str()),
        QString::fromLocal8Bit(QtFileFilter(filter).c_str()), nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = QDir::toNativeSeparators(chosen).toLocal8Bit().toStdString();
    return true;
}

}  // namespace platform
