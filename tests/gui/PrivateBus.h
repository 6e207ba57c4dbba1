/*
 * Runs a dbus-daemon on a socket in a temporary folder, so a test gets a session bus apart from
 * the desktop's. The constructor writes the configuration, starts the daemon and throws if that
 * failed; Address() then gives the address to connect to, and Stop(), which the destructor calls
 * too, ends the process.
 */
#pragma once

#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QString>

#include "support/TestSupport.h"

namespace testsupport {

// A session bus of the test's own, with no services to start: dbus-daemon with a minimal
// configuration, ended with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        WriteFile(folder / "bus.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir=" + folder.path() + "</listen>"
                  "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        const ProgramResult started = RunProgram({"dbus-daemon", "--config-file=" + folder / "bus.conf",
                                                  "--print-address=1", "--print-pid=1", "--fork"});
        // The address must be the first line and the process id the second; with fewer than two
        // lines there is nothing to connect to or to end.
        const std::vector<std::string> lines = SplitLines(started.out);
        if (started.exitCode != 0 || lines.size() < 2)
            throw std::runtime_error("dbus-daemon did not start: " + started.err);
        address = lines[0];
        pid = static_cast<pid_t>(std::stol(lines[1]));
    }
    ~PrivateBus() { Stop(); }
    void Stop()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
        // Back at -1, so a second Stop() sends no signal to a process that may have taken the
        // number since.
        pid = -1;
    }
    QString Address() const { return QString::fromStdString(address); }

private:
    TempDir folder;
    std::string address;
    pid_t pid = -1;
};

}  // namespace testsupport
