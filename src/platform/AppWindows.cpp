/*
 * Holds the shared AppWindows behind its own mutex, creating an X11AppWindows on first use, and
 * implements that class over an xcb connection opened lazily. Each public X11 call locks mutex_
 * and then goes through connected(). That call reuses a healthy connection, or else reconnects and
 * interns the three EWMH atoms again. windowsOf reads the root window's client list and then each
 * client's PID in one batch. requestClose sends a _NET_CLOSE_WINDOW client message to the root
 * window.
 */
#include "platform/AppWindows.h"

#include "foundation/SharedInstances.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <xcb/xcb.h>

namespace {

std::mutex g_sharedMutex;
std::unique_ptr<AppWindows> g_shared;

// Same pattern as the administrator runner: the reset callback is registered only when the slot is
// empty, and registered again after each reset.
void install(std::unique_ptr<AppWindows> windows)
{
    // Called with g_sharedMutex held.
    if (!g_shared) SharedInstances::registerReset([] {
        std::lock_guard lock(g_sharedMutex);
        g_shared.reset();
    });
    g_shared = std::move(windows);
}

// only_if_exists is 0, so the server creates a missing atom; XCB_ATOM_NONE comes back only when
// the reply itself failed.
xcb_atom_t atom(xcb_connection_t* c, std::string_view name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// _NET_CLOSE_WINDOW's source indication: a pager or the like, acting for the user.
constexpr uint32_t kSourceDirectUserAction = 2;

}  // namespace

AppWindows& AppWindows::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) install(std::make_unique<X11AppWindows>());
    return *g_shared;
}

void AppWindows::setShared(std::unique_ptr<AppWindows> windows)
{
    std::lock_guard lock(g_sharedMutex);
    install(std::move(windows));
}

X11AppWindows::~X11AppWindows()
{
    if (connection_) xcb_disconnect(connection_);
}

bool X11AppWindows::connected()
{
    // A broken connection is dropped and a fresh one opened on this same call, so an X server that
    // restarted is picked up again.
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    const char* display = std::getenv("DISPLAY");
    // Without a DISPLAY value nothing is attempted; xcb_connect with a null name would read that
    // same variable.
    if (!display || !*display) return false;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the roots iterator to the screen number parsed from DISPLAY; for example ":0.1" gives
    // 1, so one screen is skipped.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return false;
    }
    clientList_ = atom(c, "_NET_CLIENT_LIST");
    wmPid_ = atom(c, "_NET_WM_PID");
    closeWindow_ = atom(c, "_NET_CLOSE_WINDOW");
    // All three atoms must intern, or the new connection is closed and the next call starts over.
    if (clientList_ == XCB_ATOM_NONE || wmPid_ == XCB_ATOM_NONE || closeWindow_ == XCB_ATOM_NONE) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    root_ = screens.data->root;
    return true;
}

std::optional<std::vector<AppWindows::Window>> X11AppWindows::windowsOf(pid_t pid)
{
    std::lock_guard lock(mutex_);
    if (!connected()) return std::nullopt;
    xcb_connection_t* c = connection_;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root_, clientList_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr);
    // No list at all: no EWMH window manager is running.
    if (!list || list->type == XCB_ATOM_NONE || list->format != 32) {
        std::free(list);
        return std::nullopt;
    }
    // The value length is in items of the format, which is 32 bits here, so it divides into whole
    // window ids.
    const int count = xcb_get_property_value_length(list) / 4;
    std::vector<xcb_window_t> clients(count);
    std::memcpy(clients.data(), xcb_get_property_value(list), size_t(count) * 4);
    std::free(list);

    // Every question first, then the answers: one round trip for the whole list.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(clients.size());
    // Asks for a single 32-bit CARDINAL per window; a window whose PID is missing or of another
    // shape is skipped below.
    for (xcb_window_t w : clients) cookies.push_back(xcb_get_property(c, 0, w, wmPid_, XCB_ATOM_CARDINAL, 0, 1));
    std::vector<Window> result;
    for (size_t i = 0; i < clients.size(); ++i) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookies[i], nullptr);
        if (r && r->type == XCB_ATOM_CARDINAL && r->format == 32 && xcb_get_property_value_length(r) == 4) {
            uint32_t owner = 0;
            std::memcpy(&owner, xcb_get_property_value(r), 4);
            // The PID is whatever the client wrote on its window, compared after conversion to 32
            // bits.
            if (owner == uint32_t(pid)) result.push_back(clients[i]);
        }
        std::free(r);
    }
    return result;
}

bool X11AppWindows::requestClose(Window window)
{
    std::lock_guard lock(mutex_);
    if (!connected()) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = closeWindow_;
    // data32[0] is the timestamp and data32[1] the source indication, as _NET_CLOSE_WINDOW lays
    // them out.
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = kSourceDirectUserAction;
    // The message goes to the root window with both substructure masks so the window manager,
    // which redirects substructure, receives it. It is sent checked so that an error can be
    // collected.
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    // xcb_request_check waits for the server's answer, so this call blocks for one round trip.
    xcb_generic_error_t* error = xcb_request_check(connection_, sent);
    std::free(error);
    return error == nullptr;
}
