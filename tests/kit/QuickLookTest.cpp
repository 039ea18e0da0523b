// The preview coordinator, the panel that stands in for the system preview, and the window's
// space bar.
#include "kit/PreviewPanel.h"
#include "kit/QuickLookCoordinator.h"
#include "kit/QuickLookWindow.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Writes a two-line text file named notes.txt under the "ql" scratch folder and returns its path,
// giving the tests a file the panel shows as text.
std::string textFile()
{
    return TestEnvironment::writeFile(TestEnvironment::scratch("ql") + "/notes.txt", "first line\nsecond line\n");
}

// Sends a space key press straight to target, without going through focus, and reports whether a
// handler accepted it; the window test relies on that flag to tell whether space was taken or
// passed on to the inherited handler.
bool pressSpace(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
}
}  // namespace

TEST(QuickLookCoordinator, PreviewOpensReloadsAndCloses)
{
    QuickLookCoordinator coordinator;
    // The panel is one shared instance, so each test hooks its coordinator in and unhooks it at
    // the end; otherwise the next test would find a pointer to a coordinator that no longer
    // exists.
    PreviewPanel* panel = PreviewPanel::shared();
    panel->setDataSource(&coordinator);
    // Before any preview the coordinator holds no path and reports zero items.
    EXPECT_EQ(coordinator.numberOfPreviewItems(panel), 0);

    const QString first = QString::fromStdString(textFile());
    coordinator.preview(first);
    EXPECT_TRUE(coordinator.isShowing());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(coordinator.numberOfPreviewItems(panel), 1);
    EXPECT_EQ(panel->shownPath(), first);
    EXPECT_EQ(panel->shownKind(), QStringLiteral("text"));

    // Another path while visible: reloaded in place, not hidden.
    const QString missing = QStringLiteral("/nonexistent/file.bin");
    // A path that does not exist still shows, under the generic "file" kind, and replaces the text
    // file without hiding the panel first.
    coordinator.preview(missing);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->shownPath(), missing);
    EXPECT_EQ(panel->shownKind(), QStringLiteral("file"));
    // The coordinator holds one path, and asking for index 7 still returns it.
    EXPECT_EQ(coordinator.previewItemAt(panel, 7), missing);

    // close both hides the panel and forgets the path, so the count returns to zero and previewURL
    // is empty.
    coordinator.close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(coordinator.isShowing());
    EXPECT_FALSE(coordinator.previewURL());
    EXPECT_EQ(coordinator.numberOfPreviewItems(panel), 0);
    panel->setDataSource(nullptr);
}

TEST(QuickLookCoordinator, SpaceInThePanelClosesItOtherKeysDoNot)
{
    QuickLookCoordinator coordinator;
    PreviewPanel* panel = PreviewPanel::shared();
    // Only the delegate is set here: key handling goes through the delegate and does not need the
    // data source.
    panel->setDelegate(&coordinator);
    coordinator.preview(QString::fromStdString(textFile()));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // handleKeyPress returns false for keys other than space, leaving the event to the panel and
    // the preview open.
    EXPECT_FALSE(coordinator.handleKeyPress(panel, &other));
    EXPECT_TRUE(panel->isVisible());
    // Space sent to the panel reaches the coordinator as its delegate, which closes the preview
    // and forgets the path.
    pressSpace(panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(coordinator.isShowing());
    EXPECT_FALSE(coordinator.previewURL());
    panel->setDelegate(nullptr);
}

TEST(QuickLookWindow, SpaceTogglesThePreviewOfItsCoordinator)
{
    QuickLookWindow window;
    window.resize(300, 200);
    window.show();
    auto coordinator = std::make_shared<QuickLookCoordinator>();
    // The window finds its coordinator through this shared pointer; resetting it later tests space
    // with no coordinator.
    window.quickLookCoordinator = coordinator;
    PreviewPanel* panel = PreviewPanel::shared();

    const QString path = QString::fromStdString(
        TestEnvironment::scratch("ql") + "/picture.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));

    // Bringing the panel forward over the window makes the window's coordinator both data source
    // and delegate, as the next two checks show.
    panel->makeKeyAndOrderFront(&window);  // the window takes control of the panel
    EXPECT_EQ(panel->dataSource(), coordinator.get());
    EXPECT_EQ(panel->delegate(), coordinator.get());
    coordinator->preview(path);
    EXPECT_EQ(panel->shownKind(), QStringLiteral("image"));

    // Closed by its own close control: space opens it again on the same file.
    panel->hide();
    // Hiding the panel directly does not tell the coordinator, which keeps its path and still
    // counts as showing; space then reopens on that path.
    EXPECT_TRUE(coordinator->isShowing());
    EXPECT_TRUE(pressSpace(&window));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->shownPath(), path);

    // Visible: space closes it and lets go of the panel.
    EXPECT_TRUE(pressSpace(&window));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(coordinator->previewURL());
    // Closing through space also detaches the coordinator as the panel's data source.
    EXPECT_EQ(panel->dataSource(), nullptr);

    // After close() there is no file: space does nothing and goes no further.
    EXPECT_TRUE(pressSpace(&window));
    // With no path left, space is accepted but shows nothing.
    EXPECT_FALSE(panel->isVisible());

    // Other keys, and space without a coordinator, go to the inherited handler.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&window, &other);
    // Key A is not accepted by the window, so it went on to the inherited handler.
    EXPECT_FALSE(other.isAccepted());
    window.quickLookCoordinator.reset();
    // With no coordinator, space is not accepted either.
    EXPECT_FALSE(pressSpace(&window));
}

TEST(PreviewPanel, ShowsTextAsPlainTextAndOnlyItsStart)
{
    // Twice the preview limit, after a markup line, so the file is longer than what the panel
    // reads.
    const std::string big(PreviewPanel::kTextPreviewBytes * 2, 'x');
    const std::string path =
        TestEnvironment::writeFile(TestEnvironment::scratch("ql") + "/big.txt", "<b>not bold</b>\n" + big);
    QuickLookCoordinator coordinator;
    PreviewPanel* panel = PreviewPanel::shared();
    panel->setDataSource(&coordinator);
    coordinator.preview(QString::fromStdString(path));
    EXPECT_EQ(panel->shownKind(), QStringLiteral("text"));
    auto* text = panel->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    // The markup stays literal, so the panel shows text as plain text, not rich text.
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("<b>not bold</b>")));
    // Only the first kTextPreviewBytes bytes are shown; with one-byte ASCII characters the shown
    // length equals that limit.
    EXPECT_EQ(text->toPlainText().size(), PreviewPanel::kTextPreviewBytes);
    coordinator.close();
    panel->setDataSource(nullptr);
}
