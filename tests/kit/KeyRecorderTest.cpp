// Key codes, the key-name table and recording a key press.
#include "kit/KeyCaptureView.h"
#include "kit/KeyCodes.h"
#include "kit/KeyRecorderView.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QKeyEvent>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

// The digit codes are not in digit order: 22 is "6" and 23 is "5". The arrows are named by their
// arrow characters.
TEST(KeyCodes, NameTable)
{
    const std::pair<uint16_t, const char16_t*> names[] = {
        {49, u"Space"}, {36, u"Return"}, {48, u"Tab"}, {51, u"Delete"}, {53, u"Escape"},
        {123, u"\u2190"}, {124, u"\u2192"}, {125, u"\u2193"}, {126, u"\u2191"},
        {0, u"A"}, {1, u"S"}, {2, u"D"}, {3, u"F"}, {4, u"H"}, {5, u"G"}, {6, u"Z"}, {7, u"X"}, {8, u"C"}, {9, u"V"},
        {11, u"B"}, {12, u"Q"}, {13, u"W"}, {14, u"E"}, {15, u"R"}, {16, u"Y"}, {17, u"T"}, {31, u"O"}, {32, u"U"},
        {34, u"I"}, {35, u"P"}, {37, u"L"}, {38, u"J"}, {40, u"K"},
        {18, u"1"}, {19, u"2"}, {20, u"3"}, {21, u"4"}, {22, u"6"}, {23, u"5"}, {25, u"9"}, {26, u"7"}, {28, u"8"},
        {29, u"0"},
        {122, u"F1"}, {120, u"F2"}, {99, u"F3"}, {118, u"F4"}, {96, u"F5"}, {97, u"F6"}, {98, u"F7"}, {100, u"F8"},
        {101, u"F9"}, {109, u"F10"}, {103, u"F11"}, {111, u"F12"},
    };
    // The table is checked first, so the count of 55 below compares the named codes against a
    // complete list.
    ASSERT_EQ(std::size(names), 55u);
    for (const auto& [code, name] : names) EXPECT_EQ(KeyRecorderView::keyName(code), QString::fromUtf16(name)) << code;
    int named = 0;
    // The whole uint16 range is scanned, so a name added outside the table or dropped from it
    // changes the count.
    for (int code = 0; code < 65536; ++code) named += KeyCodes::hasName(static_cast<uint16_t>(code));
    EXPECT_EQ(named, 55);
    // 45 and 46, the codes the next test gives N and M, have no name and fall back to "Key
    // <code>".
    EXPECT_EQ(KeyRecorderView::keyName(45), QStringLiteral("Key 45"));
    EXPECT_EQ(KeyRecorderView::keyName(46), QStringLiteral("Key 46"));
}

// Each case sends a Qt key and an X11 scan code to the same code. For example, Space and scan code
// 65 both give 49.
TEST(KeyCodes, QtKeysAndX11ScanCodesMeetOnTheSameCodes)
{
    struct Case {
        int qtKey;
        uint32_t x11;
        uint16_t code;
    };
    const Case cases[] = {
        {Qt::Key_Space, 65, 49},  {Qt::Key_Return, 36, 36}, {Qt::Key_Escape, 9, 53}, {Qt::Key_Backspace, 22, 51},
        {Qt::Key_Tab, 23, 48},    {Qt::Key_A, 38, 0},       {Qt::Key_N, 57, 45},     {Qt::Key_M, 58, 46},
        {Qt::Key_1, 10, 18},      {Qt::Key_0, 19, 29},      {Qt::Key_F1, 67, 122},   {Qt::Key_F12, 96, 111},
        {Qt::Key_Left, 113, 123}, {Qt::Key_Up, 111, 126},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodes::fromQtKey(c.qtKey), c.code) << c.qtKey;
        EXPECT_EQ(KeyCodes::fromNativeScanCode(c.x11), c.code) << c.x11;
    }
    // Shift and key 0 yield no code.
    EXPECT_FALSE(KeyCodes::fromQtKey(Qt::Key_Shift));
    EXPECT_FALSE(KeyCodes::fromQtKey(0));
    // A press carrying a scan code on a platform without scan codes (offscreen) is read by its key.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 999, 0, 0);
    // Here the scan code 999 is ignored and the event's key, Space, gives 49.
    EXPECT_EQ(KeyCodes::virtualKeyCode(event), 49);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(KeyCodes::virtualKeyCode(shift));
}

// Each case goes through all three routes, the Qt key with its keypad flag, the scan code and a
// key event, and the resulting code must also be producible.
TEST(KeyCodes, EveryKeyWithAVirtualCodeGetsIt)
{
    struct Case {
        int qtKey;
        bool keypad;
        uint32_t x11;
        uint16_t code;
    };
    const Case cases[] = {
        // F13 to F20, whose codes are not in order.
        {Qt::Key_F13, false, 191, 105}, {Qt::Key_F14, false, 192, 107}, {Qt::Key_F15, false, 193, 113},
        {Qt::Key_F16, false, 194, 106}, {Qt::Key_F17, false, 195, 64},  {Qt::Key_F18, false, 196, 79},
        {Qt::Key_F19, false, 197, 80},  {Qt::Key_F20, false, 198, 90},
        // Keypad digits: the same Qt keys as the main block's, other codes.
        {Qt::Key_0, true, 90, 82}, {Qt::Key_1, true, 87, 83}, {Qt::Key_2, true, 88, 84}, {Qt::Key_3, true, 89, 85},
        {Qt::Key_4, true, 83, 86}, {Qt::Key_5, true, 84, 87}, {Qt::Key_6, true, 85, 88}, {Qt::Key_7, true, 79, 89},
        {Qt::Key_8, true, 80, 91}, {Qt::Key_9, true, 81, 92},
        // Keypad operators.
        {Qt::Key_Period, true, 91, 65}, {Qt::Key_Asterisk, true, 63, 67}, {Qt::Key_Plus, true, 86, 69},
        {Qt::Key_Clear, true, 77, 71},  {Qt::Key_Slash, true, 106, 75},   {Qt::Key_Enter, true, 104, 76},
        {Qt::Key_Minus, true, 82, 78},  {Qt::Key_Equal, true, 125, 81},
        // The ISO key, Insert in the Help key's place, the navigation block.
        {Qt::Key_section, false, 94, 10}, {Qt::Key_Insert, false, 118, 114}, {Qt::Key_Help, false, 146, 114},
        {Qt::Key_Delete, false, 119, 117}, {Qt::Key_Home, false, 110, 115},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodes::fromQtKey(c.qtKey, c.keypad), c.code) << c.qtKey;
        EXPECT_EQ(KeyCodes::fromNativeScanCode(c.x11), c.code) << c.x11;
        EXPECT_TRUE(KeyCodes::isProducible(c.code)) << c.code;
        const Qt::KeyboardModifiers modifiers = c.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        // The keypad flag is carried by KeypadModifier on the event, so keypad 1 gives 83 here
        // while a plain 1 gives 18.
        EXPECT_EQ(KeyCodes::virtualKeyCode(QKeyEvent(QEvent::KeyPress, c.qtKey, modifiers)), c.code) << c.qtKey;
    }
    // Without the keypad flag a digit is the main block's; the keypad Enter is known either way.
    EXPECT_EQ(KeyCodes::fromQtKey(Qt::Key_1), 18);
    // Enter only appears on the keypad in these cases, so it gives 76 even without the flag.
    EXPECT_EQ(KeyCodes::fromQtKey(Qt::Key_Enter), 76);
    // Keys without a code: Print, Pause, Scroll Lock, F21.
    for (int key : {int(Qt::Key_Print), int(Qt::Key_Pause), int(Qt::Key_ScrollLock), int(Qt::Key_F21)})
        EXPECT_FALSE(KeyCodes::fromQtKey(key)) << key;
    // These four scan codes give no code.
    for (uint32_t x11 : {107u, 127u, 78u, 199u}) EXPECT_FALSE(KeyCodes::fromNativeScanCode(x11)) << x11;
}

// Insert and Help both map to 114 above, so a code can have more than one key. The loop checks
// that every named code is producible.
TEST(KeyCodes, ACodeIsProducibleOnlyWhenSomeKeyGivesIt)
{
    // Every named code is producible; modifier codes (54 to 63) and unused numbers are not.
    for (int code = 0; code < 65536; ++code)
        EXPECT_TRUE(!KeyCodes::hasName(static_cast<uint16_t>(code)) || KeyCodes::isProducible(code)) << code;
    // Besides the modifier range, these include gaps between used codes such as 52, 66 and 108, as
    // well as the top value 65535.
    for (uint16_t code : {52, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 66, 68, 70, 77, 108, 112, 127, 128, 65535})
        EXPECT_FALSE(KeyCodes::isProducible(code)) << code;
}

namespace {
// A window with a recorder whose `isRecording` binding is a plain flag.
struct RecorderWindow {
    QWidget window;
    // This mirrors the last recordingChanged signal, standing in for a bound property.
    bool isRecording = false;
    // Each reported code and name, in order of reporting.
    std::vector<std::pair<uint16_t, QString>> recorded;
    KeyRecorderView* recorder;
    int parentKeys = 0;

    // The recorder is a child of the window, which is shown and activated so that focus can reach
    // the capture view.
    RecorderWindow()
    {
        recorder = new KeyRecorderView([this](uint16_t code, const QString& name) { recorded.emplace_back(code, name); },
                                       &window);
        QObject::connect(recorder, &KeyRecorderView::recordingChanged, [this](bool on) { isRecording = on; });
        window.resize(200, 100);
        window.show();
        window.activateWindow();
    }
    void start()
    {
        recorder->setRecording(true);
        // Waits until the capture view holds focus, because the key clicks in the tests are sent
        // to that widget.
        TestEnvironment::waitUntil([&] { return recorder->captureView()->hasFocus(); });
    }
};
}  // namespace

// One key ends recording. A second start records again, and the reports accumulate in the same
// vector.
TEST(KeyRecorderView, RecordsOneKeyThenClearsTheFlag)
{
    RecorderWindow w;
    w.start();
    ASSERT_TRUE(w.recorder->captureView()->hasFocus());
    EXPECT_TRUE(w.isRecording);

    // Shift is held, yet the recorded code and name are Space's own.
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Space, Qt::ShiftModifier);
    // Reported on a later turn, not inside the key dispatch.
    EXPECT_TRUE(w.recorded.empty());
    // ASSERT stops the test here if the report never arrives within the wait.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !w.recorded.empty(); }));
    EXPECT_EQ(w.recorded.front(), std::make_pair(uint16_t{49}, QStringLiteral("Space")));
    // Recording is switched off once the single key has been reported.
    EXPECT_FALSE(w.isRecording);

    w.start();
    QTest::keyClick(w.recorder->captureView(), Qt::Key_N);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return w.recorded.size() == 2; }));
    // N has code 45 and no name, so the fallback "Key 45" is reported.
    EXPECT_EQ(w.recorded.back(), std::make_pair(uint16_t{45}, QStringLiteral("Key 45")));
}

TEST(KeyRecorderView, ModifierAloneAndKeysWhileNotRecordingReportNothing)
{
    RecorderWindow w;
    w.start();
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Shift);
    // Runs any deferred report, so the empty check below would catch a report that was queued
    // rather than sent at once.
    QApplication::processEvents();
    EXPECT_TRUE(w.recorded.empty());
    EXPECT_TRUE(w.isRecording);

    // Escape is a key like any other.
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Escape);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !w.recorded.empty(); }));
    // Escape is recorded as code 53 and does not cancel recording.
    EXPECT_EQ(w.recorded.front().first, 53);

    // Not recording: the press travels on to the parent instead.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The press is sent directly, so its accepted flag can be read afterwards. Recording ended
    // with Escape, so it must come back unaccepted.
    QApplication::sendEvent(w.recorder->captureView(), &press);
    QApplication::processEvents();
    EXPECT_EQ(w.recorded.size(), 1u);
    EXPECT_FALSE(press.isAccepted());
}

// Print has no code, so it produces one info-level log line containing "not recorded", and
// recording stays on.
TEST(KeyRecorderView, AKeyWithoutACodeIsLoggedAndRecordingGoesOn)
{
    RecorderWindow w;
    w.start();
    LogCapture log;
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Print);
    QApplication::processEvents();
    EXPECT_TRUE(w.recorded.empty());
    EXPECT_TRUE(w.isRecording);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, QtInfoMsg);
    EXPECT_TRUE(log.lines()[0].message.contains(QStringLiteral("not recorded")));

    // A modifier alone is not even logged; the next real key is recorded.
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Control);
    // F13 has code 105 and no name, so it is reported as "Key 105".
    QTest::keyClick(w.recorder->captureView(), Qt::Key_F13);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !w.recorded.empty(); }));
    EXPECT_EQ(w.recorded.front(), std::make_pair(uint16_t{105}, QStringLiteral("Key 105")));
    // Still one line: the Control press added nothing to the log.
    EXPECT_EQ(log.lines().size(), 1u);
}
