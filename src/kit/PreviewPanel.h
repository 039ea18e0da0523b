// The application's one preview window, standing in for the system's preview panel: it shows the
// current item of its data source (an image, the start of a text file, or the file's icon, name
// and size), offers its key presses to its delegate first, and hands control to whichever window
// accepts it when brought to the front. Created on first use; main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class PreviewPanel;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// What the panel asks for the items to show.
class PreviewPanelDataSource {
public:
    virtual ~PreviewPanelDataSource() = default;
    virtual int numberOfPreviewItems(PreviewPanel* panel) = 0;
    // A file path; absent when there is none.
    virtual std::optional<QString> previewItemAt(PreviewPanel* panel, int index) = 0;
};

// Offered the key presses the panel gets; returns true when it handled one.
class PreviewPanelDelegate {
public:
    virtual ~PreviewPanelDelegate() = default;
    virtual bool handleKeyPress(PreviewPanel* panel, QKeyEvent* event) = 0;
};

// A window that can take charge of the panel (set its data source and delegate).
class PreviewPanelController {
public:
    virtual ~PreviewPanelController() = default;
    virtual bool acceptsPreviewPanelControl(PreviewPanel* panel) = 0;
    virtual void beginPreviewPanelControl(PreviewPanel* panel) = 0;
    virtual void endPreviewPanelControl(PreviewPanel* panel) = 0;
};

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The one panel, created on first use (tests get a fresh one).
    static PreviewPanel* shared();
    PreviewPanel();
    ~PreviewPanel() override;

    void setDataSource(PreviewPanelDataSource* source) { dataSource_ = source; }
    void setDelegate(PreviewPanelDelegate* delegate) { delegate_ = delegate; }
    PreviewPanelDataSource* dataSource() const { return dataSource_; }
    PreviewPanelDelegate* delegate() const { return delegate_; }

    // Asks the data source again and shows its current item.
    void reloadData();
    // Shows the panel in front and gives it the keyboard; the active window (or `controller`,
    // when given) takes control when it accepts.
    void makeKeyAndOrderFront(PreviewPanelController* controller = nullptr);
    // Hides the panel and lets its controller go.
    void orderOut();
    // A controller going away lets the panel go first.
    void forgetController(PreviewPanelController* controller);

    // What the panel shows now: "image", "text", "file" or "empty".
    QString shownKind() const { return shownKind_; }
    // The shown file's path; empty when none.
    QString shownPath() const { return shownPath_; }

    // Bytes of a text file that are shown.
    static constexpr qint64 kTextPreviewBytes = 64 * 1024;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showItem(const std::optional<QString>& path);
    void releaseController();

    PreviewPanelDataSource* dataSource_ = nullptr;
    PreviewPanelDelegate* delegate_ = nullptr;
    PreviewPanelController* controller_ = nullptr;
    QStackedWidget* pages_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* fileIcon_;
    QLabel* fileName_;
    QLabel* fileSize_;
    QString shownKind_ = QStringLiteral("empty");
    QString shownPath_;
};
