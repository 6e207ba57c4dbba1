/*
 * Keeps a program to one copy per lock name and brings a running copy's window to the front.
 * TryLock takes a file lock that lasts as long as its descriptor stays open. ActivateWindow opens
 * its own X connection, goes through the top-level windows for an exact title that is shown or
 * minimised, and asks the window manager to activate the first match. The helpers above the class
 * methods read window properties and send that request.
 */
#include "platform/qt/X11SingleInstance.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QString>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};
template <typename T>
using XPointer = std::unique_ptr<T, XFreeDeleter>;

// A window property of `type` (format 8 or 32) as raw items; empty when unset.
template <typename T>
std::vector<T> Property(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return {};
    // Takes over the buffer before the type check, so it is freed on every path from here.
    XPointer<unsigned char> owned(data);
    if (actualType != type || !data)
        return {};
    // Format 32 items are longs on the client side.
    std::vector<T> items(count);
    for (unsigned long i = 0; i < count; ++i)
        items[i] = format == 32 ? static_cast<T>(reinterpret_cast<long*>(data)[i]) : static_cast<T>(data[i]);
    return items;
}

std::string Title(Display* display, Window window)
{
    // Prefers the UTF-8 title and falls back to the older WM_NAME only when that is unset or
    // empty.
    const std::vector<char> name = Property<char>(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                                  XInternAtom(display, "UTF8_STRING", False));
    if (!name.empty())
        return std::string(name.begin(), name.end());
    char* legacy = nullptr;
    if (XFetchName(display, window, &legacy) && legacy) {
        XPointer<char> owned(legacy);
        return legacy;
    }
    return {};
}

// The managed client windows when a window manager lists them; otherwise the root's
// children (without a window manager the clients are exactly those).
std::vector<Window> TopLevelWindows(Display* display)
{
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows =
        Property<Window>(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW);
    if (!windows.empty())
        return windows;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

bool IsShownOrMinimised(Display* display, Window window)
{
    // A minimised window is normally unmapped, so its map state alone looks like that of a hidden
    // one; WM_STATE tells them apart. A window that is neither viewable nor iconic is passed over.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const std::vector<long> state = Property<long>(display, window, wmState, wmState);
    return !state.empty() && state[0] == IconicState;
}

void SendRootMessage(Display* display, Window window, const char* message, long first)
{
    XEvent event;
    // Clears the data items not set below, so that they go out as zero.
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    // Goes to the root window with the substructure masks because the window manager listens
    // there; `window` inside the event only names the target.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace

X11SingleInstance::~X11SingleInstance()
{
    // Closing the descriptor releases the lock, since this is the only one for that open file.
    if (lockFd >= 0)
        ::close(lockFd);
}

bool X11SingleInstance::TryLock(const std::string& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder there is nothing to lock, and true lets the program start. True
    // therefore does not prove that a lock is held.
    if (folder.isEmpty())
        return true;
    const std::string path = (folder + QLatin1Char('/')).toLocal8Bit().toStdString() + name + ".lock";
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends. O_NOFOLLOW makes the open fail if the name is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;  // no lock to be had: start as the only copy
    // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to the open
    // file, not the process, so a second TryLock with the same name fails too while the first lock
    // is held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The file stays on disk after use; it is the lock and not the file's existence that marks a
    // running copy.
    lockFd = fd;
    return true;
}

bool X11SingleInstance::ActivateWindow(const std::string& title)
{
    // An X display may be reachable under Wayland too, so the platform in use decides. Its name is
    // known only once the QGuiApplication exists.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    Display* d = display.get();
    for (Window window : TopLevelWindows(d)) {
        // Titles are compared byte for byte, so `title` must match the encoding the window's title
        // is stored in.
        if (Title(d, window) != title || !IsShownOrMinimised(d, window))
            continue;
        // Mapping an iconic window asks the window manager to restore it; the activation
        // request says it comes from a pager, which window managers obey without the
        // focus-stealing checks they apply to applications.
        XMapWindow(d, window);
        SendRootMessage(d, window, "_NET_ACTIVE_WINDOW", 2);
        XRaiseWindow(d, window);
        // Waits until the server has processed the requests before success is reported; whether
        // the window manager complies is not checked.
        XSync(d, False);
        return true;
    }
    return false;
}

}  // namespace platform
