// The desktop's managed top-level windows by the process that owns them, and the polite request to
// close one (the tray panel's quit button: the application may ask to save, or refuse; no signal is
// ever sent). The system instance speaks EWMH to the X server (_NET_CLIENT_LIST, _NET_WM_PID,
// _NET_CLOSE_WINDOW); tests install a fake with setShared(). Any thread; calls take turns.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

class AppWindows {
public:
    using Window = uint32_t;

    virtual ~AppWindows() = default;

    // The managed windows whose owner says it is `pid`; nothing when there is no readable window
    // list (no X server, no EWMH window manager, a Wayland session's own windows).
    virtual std::optional<std::vector<Window>> windowsOf(pid_t pid) = 0;
    // Asks the window manager to close `window` as if the user had clicked its close button;
    // false when the request could not be sent.
    virtual bool requestClose(Window window) = 0;

    static AppWindows& shared();
    // Puts `windows` in place of the shared instance until the shared instances are reset.
    static void setShared(std::unique_ptr<AppWindows> windows);
};

// The X server named by $DISPLAY, through its own xcb connection (opened on first use, opened again
// after it broke).
class X11AppWindows : public AppWindows {
public:
    X11AppWindows() = default;
    ~X11AppWindows() override;

    std::optional<std::vector<Window>> windowsOf(pid_t pid) override;
    bool requestClose(Window window) override;

private:
    bool connected();

    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t clientList_ = 0;
    uint32_t wmPid_ = 0;
    uint32_t closeWindow_ = 0;
};
