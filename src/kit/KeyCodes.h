// The one table between Linux key presses and the macOS virtual key codes the settings store
// (Space = 49), with the names shown for recorded keys. X11 and Wayland key presses are read by
// their hardware scan code (the key's place, whatever the layout); presses without one (synthetic
// events, the offscreen platform) by their Qt key. Shared by the key recorder and Clean Mode.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace KeyCodes {
// The virtual key code of a key press; absent for keys without one and for modifier keys
// pressed alone.
std::optional<uint16_t> virtualKeyCode(const QKeyEvent& event);
// From a Qt key (Qt::Key_Space …), `keypad` when it came from the keypad; absent when unknown.
std::optional<uint16_t> fromQtKey(int qtKey, bool keypad = false);
// From an X11 / evdev+8 key code; absent when unknown.
std::optional<uint16_t> fromNativeScanCode(uint32_t scanCode);
// The display name of a code: the name table, else "Key " and the code ("Key 45").
QString name(uint16_t code);
// Whether the name table has an entry for `code` (55 codes).
bool hasName(uint16_t code);
// Whether some key of the table produces `code`: a stored code no key produces could never be
// pressed.
bool isProducible(uint16_t code);
// Shift, Control, Alt, Meta, Caps Lock and the like: pressed alone they are no key press.
bool isModifier(int qtKey);
}  // namespace KeyCodes
