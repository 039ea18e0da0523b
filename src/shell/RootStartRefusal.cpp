#include "shell/RootStartRefusal.h"

#include "kit/AppFonts.h"
#include "shell/AppStyle.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The X server of DISPLAY takes this process: the connection's setup is answered, and the screen
// named exists. A socket that merely accepts is not enough, since a server refusing root says so
// only in that answer.
bool xServerTakesUs()
{
    if (variable("DISPLAY").empty()) return false;
    // libxcb writes a refusing server's reason straight to the terminal, which says only why the
    // start ends.
    const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) {
        ::dup2(nowhere, STDERR_FILENO);
        ::close(nowhere);
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (terminal >= 0) {
        ::dup2(terminal, STDERR_FILENO);
        ::close(terminal);
    }
    bool taken = !xcb_connection_has_error(c);
    if (taken) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && screens.rem; ++i) xcb_screen_next(&screens);
        taken = screens.rem > 0;
    }
    xcb_disconnect(c);
    return taken;
}

// A compositor accepts a connection on WAYLAND_DISPLAY's socket, found where the toolkit's client
// library looks for it: the name itself when it is a path, else in XDG_RUNTIME_DIR.
bool compositorAccepts()
{
    const std::string name = variable("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (name[0] != '/' && runtime.empty()) return false;
    const std::string path = name[0] == '/' ? name : runtime + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// A crash of what still runs leaves no core file, wherever the start ran (often the other user's
// home): core files are off, and the process is not dumpable, which also covers a pipe handler.
void leaveNoCoreFile()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
}  // namespace

namespace RootStartRefusal {

std::string platforms()
{
    const std::string asked = variable("QT_QPA_PLATFORM");
    const std::string_view wanted = asked.empty() ? std::string_view("xcb;wayland") : std::string_view(asked);
    // Each connection is tried once, and only when the list names it.
    std::optional<bool> x;
    std::optional<bool> wayland;
    std::string tried;
    size_t from = 0;
    while (from <= wanted.size()) {
        const size_t end = std::min(wanted.find(';', from), wanted.size());
        const std::string_view entry = wanted.substr(from, end - from);
        from = end + 1;
        const std::string_view name = entry.substr(0, entry.find(':'));
        bool reached = false;
        if (name == "xcb") {
            if (!x) x = xServerTakesUs();
            reached = *x;
        } else if (name.starts_with("wayland")) {
            if (!wayland) wayland = compositorAccepts();
            reached = *wayland;
        }
        if (reached) tried.append(entry).append(";");
    }
    return tried.empty() ? tried : tried + "offscreen";
}

int refuse(const HomeOwnership::Foreign& foreign, int argc, char* argv[])
{
    leaveNoCoreFile();
    const QString text = HomeOwnership::refusal(foreign);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    const std::string list = platforms();
    if (list.empty() || !HomeOwnership::useRootsOwnHome()) return kStatus;
    // Only the platforms just reached, whatever the command line asks for.
    ::setenv("QT_QPA_PLATFORM", list.c_str(), 1);
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // The toolkit's notes on its way to a platform (a plugin not installed, a display gone) would
    // follow the reason on the terminal, which says all there is to do.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(nullptr);
    // A display gone since it was reached leaves the toolkit offscreen, where nobody sees a dialog.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return kStatus;
    // The app's own look, as its window would have had.
    AppStyle::install();
    AppFonts::install();
    // The command stays on one line of the dialog (the terminal's copy keeps its plain space).
    QString shown = text;
    shown.replace(QStringLiteral("sudo -H"), QStringLiteral("sudo\u00A0-H"));
    QMessageBox box(QMessageBox::Critical, kTitle, shown, QMessageBox::Ok);
    // Outside text (a folder's name) stays plain.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return kStatus;
}

}  // namespace RootStartRefusal
