// Key codes, the key-name table and recording a key press.
#include "kit/KeyCaptureView.h"
#include "kit/KeyCodes.h"
#include "kit/KeyRecorderView.h"
#include "support/TestEnvironment.h"

#include <QKeyEvent>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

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
    ASSERT_EQ(std::size(names), 55u);
    for (const auto& [code, name] : names) EXPECT_EQ(KeyRecorderView::keyName(code), QString::fromUtf16(name)) << code;
    int named = 0;
    for (int code = 0; code < 65536; ++code) named += KeyCodes::hasName(static_cast<uint16_t>(code));
    EXPECT_EQ(named, 55);
    EXPECT_EQ(KeyRecorderView::keyName(45), QStringLiteral("Key 45"));
    EXPECT_EQ(KeyRecorderView::keyName(46), QStringLiteral("Key 46"));
}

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
    EXPECT_FALSE(KeyCodes::fromQtKey(Qt::Key_Shift));
    // A press carrying a scan code on a platform without scan codes (offscreen) is read by its key.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 999, 0, 0);
    EXPECT_EQ(KeyCodes::virtualKeyCode(event), 49);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(KeyCodes::virtualKeyCode(shift));
}

namespace {
// A window with a recorder whose `isRecording` binding is a plain flag.
struct RecorderWindow {
    QWidget window;
    bool isRecording = false;
    std::vector<std::pair<uint16_t, QString>> recorded;
    KeyRecorderView* recorder;
    int parentKeys = 0;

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
        TestEnvironment::waitUntil([&] { return recorder->captureView()->hasFocus(); }, 2000);
    }
};
}  // namespace

TEST(KeyRecorderView, RecordsOneKeyThenClearsTheFlag)
{
    RecorderWindow w;
    w.start();
    ASSERT_TRUE(w.recorder->captureView()->hasFocus());
    EXPECT_TRUE(w.isRecording);

    QTest::keyClick(w.recorder->captureView(), Qt::Key_Space, Qt::ShiftModifier);
    // Reported on a later turn, not inside the key dispatch.
    EXPECT_TRUE(w.recorded.empty());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !w.recorded.empty(); }, 2000));
    EXPECT_EQ(w.recorded.front(), std::make_pair(uint16_t{49}, QStringLiteral("Space")));
    EXPECT_FALSE(w.isRecording);

    w.start();
    QTest::keyClick(w.recorder->captureView(), Qt::Key_N);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return w.recorded.size() == 2; }, 2000));
    EXPECT_EQ(w.recorded.back(), std::make_pair(uint16_t{45}, QStringLiteral("Key 45")));
}

TEST(KeyRecorderView, ModifierAloneAndKeysWhileNotRecordingReportNothing)
{
    RecorderWindow w;
    w.start();
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Shift);
    QApplication::processEvents();
    EXPECT_TRUE(w.recorded.empty());
    EXPECT_TRUE(w.isRecording);

    // Escape is a key like any other.
    QTest::keyClick(w.recorder->captureView(), Qt::Key_Escape);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !w.recorded.empty(); }, 2000));
    EXPECT_EQ(w.recorded.front().first, 53);

    // Not recording: the press travels on to the parent instead.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(w.recorder->captureView(), &press);
    QApplication::processEvents();
    EXPECT_EQ(w.recorded.size(), 1u);
    EXPECT_FALSE(press.isAccepted());
}
