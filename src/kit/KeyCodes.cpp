/*
 * Translates key presses into stored virtual codes through one table whose rows give a Qt key, a
 * scan code, a code and a keypad flag. virtualKeyCode rejects modifiers and tries the scan code
 * first on X11 and Wayland. Failing that, it looks up the Qt key, taking the keypad flag from the
 * event's modifiers. name and hasName read a separate display table, and isProducible checks a
 * code against the key rows.
 */
#include "kit/KeyCodes.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>

namespace KeyCodes {

namespace {
// A row per Qt key, so one physical key can appear twice: Tab and Backtab share scan code 23, and
// keypad Period and Comma share 91, each pair with the same code.
struct Key {
    int qtKey;          // 0: known by its scan code only
    uint32_t scanCode;  // X11 keycode (evdev + 8)
    uint16_t code;      // macOS virtual key code
    bool keypad = false;
};

// Every key that has a macOS virtual code, by its place on the keyboard. Keys without one
// (Print, Scroll Lock, Pause, F21 and up) are left out on purpose: any number stored for
// them would name another key.
constexpr Key kKeys[] = {
    // The ANSI main block.
    {Qt::Key_A, 38, 0},          {Qt::Key_S, 39, 1},         {Qt::Key_D, 40, 2},       {Qt::Key_F, 41, 3},
    {Qt::Key_H, 43, 4},          {Qt::Key_G, 42, 5},         {Qt::Key_Z, 52, 6},       {Qt::Key_X, 53, 7},
    {Qt::Key_C, 54, 8},          {Qt::Key_V, 55, 9},         {Qt::Key_B, 56, 11},      {Qt::Key_Q, 24, 12},
    {Qt::Key_W, 25, 13},         {Qt::Key_E, 26, 14},        {Qt::Key_R, 27, 15},      {Qt::Key_Y, 29, 16},
    {Qt::Key_T, 28, 17},         {Qt::Key_1, 10, 18},        {Qt::Key_2, 11, 19},      {Qt::Key_3, 12, 20},
    {Qt::Key_4, 13, 21},         {Qt::Key_6, 15, 22},        {Qt::Key_5, 14, 23},      {Qt::Key_Equal, 21, 24},
    {Qt::Key_9, 18, 25},         {Qt::Key_7, 16, 26},        {Qt::Key_Minus, 20, 27},  {Qt::Key_8, 17, 28},
    {Qt::Key_0, 19, 29},         {Qt::Key_BracketRight, 35, 30}, {Qt::Key_O, 32, 31},  {Qt::Key_U, 30, 32},
    {Qt::Key_BracketLeft, 34, 33}, {Qt::Key_I, 31, 34},      {Qt::Key_P, 33, 35},      {Qt::Key_Return, 36, 36},
    {Qt::Key_L, 46, 37},         {Qt::Key_J, 44, 38},        {Qt::Key_Apostrophe, 48, 39}, {Qt::Key_K, 45, 40},
    {Qt::Key_Semicolon, 47, 41}, {Qt::Key_Backslash, 51, 42}, {Qt::Key_Comma, 59, 43}, {Qt::Key_Slash, 61, 44},
    {Qt::Key_N, 57, 45},         {Qt::Key_M, 58, 46},        {Qt::Key_Period, 60, 47}, {Qt::Key_Tab, 23, 48},
    {Qt::Key_Backtab, 23, 48},   {Qt::Key_Space, 65, 49},    {Qt::Key_QuoteLeft, 49, 50}, {Qt::Key_Backspace, 22, 51},
    {Qt::Key_Escape, 9, 53},
    // The ISO key beside the left Shift, and the JIS keys.
    {Qt::Key_section, 94, 10},   {Qt::Key_yen, 132, 93},     {0, 97, 94},              {0, 131, 102},
    {0, 130, 104},
    // Function keys.
    {Qt::Key_F1, 67, 122},       {Qt::Key_F2, 68, 120},      {Qt::Key_F3, 69, 99},     {Qt::Key_F4, 70, 118},
    {Qt::Key_F5, 71, 96},        {Qt::Key_F6, 72, 97},       {Qt::Key_F7, 73, 98},     {Qt::Key_F8, 74, 100},
    {Qt::Key_F9, 75, 101},       {Qt::Key_F10, 76, 109},     {Qt::Key_F11, 95, 103},   {Qt::Key_F12, 96, 111},
    {Qt::Key_F13, 191, 105},     {Qt::Key_F14, 192, 107},    {Qt::Key_F15, 193, 113},  {Qt::Key_F16, 194, 106},
    {Qt::Key_F17, 195, 64},      {Qt::Key_F18, 196, 79},     {Qt::Key_F19, 197, 80},   {Qt::Key_F20, 198, 90},
    // Navigation; Insert sits where the Help key is.
    {Qt::Key_Insert, 118, 114},  {Qt::Key_Help, 146, 114},   {Qt::Key_Home, 110, 115}, {Qt::Key_PageUp, 112, 116},
    {Qt::Key_Delete, 119, 117},  {Qt::Key_End, 115, 119},    {Qt::Key_PageDown, 117, 121}, {Qt::Key_Menu, 135, 110},
    {Qt::Key_Left, 113, 123},    {Qt::Key_Right, 114, 124},  {Qt::Key_Down, 116, 125}, {Qt::Key_Up, 111, 126},
    // Volume keys.
    {Qt::Key_VolumeUp, 123, 72}, {Qt::Key_VolumeDown, 122, 73}, {Qt::Key_VolumeMute, 121, 74},
    // The keypad; Num Lock sits where Clear is.
    {Qt::Key_Period, 91, 65, true},   {Qt::Key_Comma, 91, 65, true},  {Qt::Key_Asterisk, 63, 67, true},
    {Qt::Key_Plus, 86, 69, true},     {Qt::Key_Clear, 77, 71, true},  {Qt::Key_NumLock, 77, 71, true},
    {Qt::Key_Slash, 106, 75, true},   {Qt::Key_Enter, 104, 76, true}, {Qt::Key_Minus, 82, 78, true},
    {Qt::Key_Equal, 125, 81, true},   {0, 103, 95, true},
    {Qt::Key_0, 90, 82, true},        {Qt::Key_1, 87, 83, true},      {Qt::Key_2, 88, 84, true},
    {Qt::Key_3, 89, 85, true},        {Qt::Key_4, 83, 86, true},      {Qt::Key_5, 84, 87, true},
    {Qt::Key_6, 85, 88, true},        {Qt::Key_7, 79, 89, true},      {Qt::Key_8, 80, 91, true},
    {Qt::Key_9, 81, 92, true},
};

// The names shown for recorded keys.
const QHash<uint16_t, QString>& names()
{
    // Built on first use and kept for the process; it names fewer codes than the key table
    // produces.
    static const QHash<uint16_t, QString> n = {
        {49, QStringLiteral("Space")}, {36, QStringLiteral("Return")}, {48, QStringLiteral("Tab")},
        {51, QStringLiteral("Delete")}, {53, QStringLiteral("Escape")},
        {123, QString::fromUtf16(u"\u2190")}, {124, QString::fromUtf16(u"\u2192")},
        {125, QString::fromUtf16(u"\u2193")}, {126, QString::fromUtf16(u"\u2191")},
        {0, QStringLiteral("A")}, {1, QStringLiteral("S")}, {2, QStringLiteral("D")}, {3, QStringLiteral("F")},
        {4, QStringLiteral("H")}, {5, QStringLiteral("G")}, {6, QStringLiteral("Z")}, {7, QStringLiteral("X")},
        {8, QStringLiteral("C")}, {9, QStringLiteral("V")}, {11, QStringLiteral("B")}, {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")}, {14, QStringLiteral("E")}, {15, QStringLiteral("R")}, {16, QStringLiteral("Y")},
        {17, QStringLiteral("T")}, {31, QStringLiteral("O")}, {32, QStringLiteral("U")}, {34, QStringLiteral("I")},
        {35, QStringLiteral("P")}, {37, QStringLiteral("L")}, {38, QStringLiteral("J")}, {40, QStringLiteral("K")},
        {18, QStringLiteral("1")}, {19, QStringLiteral("2")}, {20, QStringLiteral("3")}, {21, QStringLiteral("4")},
        {22, QStringLiteral("6")}, {23, QStringLiteral("5")}, {25, QStringLiteral("9")}, {26, QStringLiteral("7")},
        {28, QStringLiteral("8")}, {29, QStringLiteral("0")},
        {122, QStringLiteral("F1")}, {120, QStringLiteral("F2")}, {99, QStringLiteral("F3")}, {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")}, {97, QStringLiteral("F6")}, {98, QStringLiteral("F7")}, {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")}, {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
    };
    return n;
}

const QString kUnknownPrefix = QStringLiteral("Key ");

// The table's scan codes follow X11 numbering, which only these platforms deliver; Wayland plugin
// names may carry a suffix, hence startsWith. Every other platform goes by Qt key.
bool platformGivesScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}
}  // namespace

// Caps Lock is counted here, so virtualKeyCode gives nothing for it.
bool isModifier(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_CapsLock: case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

std::optional<uint16_t> fromQtKey(int qtKey, bool keypad)
{
    // A keypad digit or operator has its own code; the same Qt key from the main block another.
    std::optional<uint16_t> other;
    for (const Key& k : kKeys) {
        // Scan-code-only rows carry qtKey 0, so a Qt key of 0 passed in never matches them.
        if (k.qtKey == 0 || k.qtKey != qtKey) continue;
        // Key_5 without keypad returns 23 from the main-block row. With keypad, that row is kept
        // as `other` and the keypad row returns 87. A key listed only on the keypad (Enter,
        // Asterisk) still returns its keypad code without keypad, through `other`.
        if (k.keypad == keypad) return k.code;
        if (!other) other = k.code;
    }
    return other;
}

std::optional<uint16_t> fromNativeScanCode(uint32_t scanCode)
{
    // The first row with the scan code wins; rows sharing a scan code also share the code, so
    // their order does not change the result.
    for (const Key& k : kKeys)
        if (k.scanCode == scanCode) return k.code;
    return std::nullopt;
}

std::optional<uint16_t> virtualKeyCode(const QKeyEvent& event)
{
    if (isModifier(event.key())) return std::nullopt;
    // A scan code of 0 means the event carries none. Otherwise it wins over the Qt key, so scan
    // code 65 gives 49 under any layout.
    if (event.nativeScanCode() != 0 && platformGivesScanCodes()) {
        // A scan code absent from the table falls back to the Qt key rather than giving up.
        if (auto code = fromNativeScanCode(event.nativeScanCode())) return code;
    }
    // Shifted punctuation and letters arrive as their own Qt keys; letters are already upper case.
    return fromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// Checks the key rows, not the names: code 10 is producible but unnamed.
bool isProducible(uint16_t code)
{
    for (const Key& k : kKeys)
        if (k.code == code) return true;
    return false;
}

QString name(uint16_t code)
{
    // name(49) is "Space"; Equal's code 24 has no entry, so it reads "Key 24".
    const auto it = names().constFind(code);
    return it != names().constEnd() ? it.value() : kUnknownPrefix + QString::number(code);
}

bool hasName(uint16_t code) { return names().contains(code); }

}  // namespace KeyCodes
