#include "kit/KeyCodes.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>

namespace KeyCodes {

namespace {
struct Key {
    int qtKey;
    uint32_t scanCode;  // X11 keycode (evdev + 8)
    uint16_t code;      // macOS virtual key code
};

// Positions of the ANSI keyboard.
constexpr Key kKeys[] = {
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
    {Qt::Key_Space, 65, 49},     {Qt::Key_QuoteLeft, 49, 50}, {Qt::Key_Backspace, 22, 51}, {Qt::Key_Enter, 104, 76},
    {Qt::Key_Escape, 9, 53},     {Qt::Key_F5, 71, 96},       {Qt::Key_F6, 72, 97},     {Qt::Key_F7, 73, 98},
    {Qt::Key_F3, 69, 99},        {Qt::Key_F8, 74, 100},      {Qt::Key_F9, 75, 101},    {Qt::Key_F11, 95, 103},
    {Qt::Key_F10, 76, 109},      {Qt::Key_F12, 96, 111},     {Qt::Key_Home, 110, 115}, {Qt::Key_PageUp, 112, 116},
    {Qt::Key_Delete, 119, 117},  {Qt::Key_F4, 70, 118},      {Qt::Key_End, 115, 119},  {Qt::Key_F2, 68, 120},
    {Qt::Key_PageDown, 117, 121}, {Qt::Key_F1, 67, 122},     {Qt::Key_Left, 113, 123}, {Qt::Key_Right, 114, 124},
    {Qt::Key_Down, 116, 125},    {Qt::Key_Up, 111, 126},
};

// The names shown for recorded keys.
const QHash<uint16_t, QString>& names()
{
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

bool platformGivesScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}
}  // namespace

std::optional<uint16_t> fromQtKey(int qtKey)
{
    for (const Key& k : kKeys)
        if (k.qtKey == qtKey) return k.code;
    return std::nullopt;
}

std::optional<uint16_t> fromNativeScanCode(uint32_t scanCode)
{
    for (const Key& k : kKeys)
        if (k.scanCode == scanCode) return k.code;
    return std::nullopt;
}

std::optional<uint16_t> virtualKeyCode(const QKeyEvent& event)
{
    if (isModifier(event.key())) return std::nullopt;
    if (event.nativeScanCode() != 0 && platformGivesScanCodes()) {
        if (auto code = fromNativeScanCode(event.nativeScanCode())) return code;
    }
    // Shifted punctuation and letters arrive as their own Qt keys; letters are already upper case.
    return fromQtKey(event.key());
}

QString name(uint16_t code)
{
    const auto it = names().constFind(code);
    return it != names().constEnd() ? it.value() : kUnknownPrefix + QString::number(code);
}

bool hasName(uint16_t code) { return names().contains(code); }

}  // namespace KeyCodes
