/*
 * A floating tool window that previews one file on an image page, a text page or a file-info page.
 * reloadData asks the data source for a path and uses only its first item. A controller takes
 * charge through makeKeyAndOrderFront and keeps it until orderOut, forgetController or another
 * controller takes over. A delegate gets the first look at key presses, and shownPath_ and
 * shownKind_ record what is on display.
 */
#include "kit/PreviewPanel.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/SharedInstances.h"
#include "kit/AppFonts.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr QSize kMaxImage(900, 700);
const QString kKindImage = QStringLiteral("image");
const QString kKindText = QStringLiteral("text");
const QString kKindFile = QStringLiteral("file");
const QString kKindEmpty = QStringLiteral("empty");

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

bool isText(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // Matches any type that derives from text/plain in the MIME database, not only text/plain
    // itself.
    return type.inherits(QStringLiteral("text/plain"));
}
}  // namespace

PreviewPanel* PreviewPanel::shared()
{
    return &SharedHolder<PreviewPanel>::get([] { return new PreviewPanel; });
}

PreviewPanel::PreviewPanel() : QWidget(nullptr, Qt::Tool)
{
    // Closing this panel does not count towards quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 480);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorPalette::surface());
    pal.setColor(QPalette::WindowText, ColorPalette::primaryText());
    pal.setColor(QPalette::Base, ColorPalette::surface());
    pal.setColor(QPalette::Text, ColorPalette::primaryText());
    setPalette(pal);
    setAutoFillBackground(true);

    // Page order matters: the image page is index 0, text is 1 and the file page is 2, which
    // showItem selects by index.
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    image_ = plainLabel(pages_);
    pages_->addWidget(image_);

    text_ = new QPlainTextEdit(pages_);
    text_->setReadOnly(true);
    text_->setFont(QFont(QStringLiteral("monospace"), 11));
    text_->setFrameShape(QFrame::NoFrame);
    pages_->addWidget(text_);

    auto* file = new QWidget(pages_);
    auto* fileLayout = new QVBoxLayout(file);
    fileLayout->addStretch(1);
    fileIcon_ = plainLabel(file);
    fileName_ = plainLabel(file);
    fileName_->setFont(AppFonts::font(15, QFont::DemiBold));
    fileSize_ = plainLabel(file);
    fileSize_->setFont(AppFonts::font(12));
    fileLayout->addWidget(fileIcon_);
    fileLayout->addWidget(fileName_);
    fileLayout->addWidget(fileSize_);
    fileLayout->addStretch(1);
    pages_->addWidget(file);
}

PreviewPanel::~PreviewPanel() = default;

void PreviewPanel::reloadData()
{
    std::optional<QString> path;
    // With no data source, or one holding no items, path stays empty and the panel shows nothing.
    if (dataSource_ && dataSource_->numberOfPreviewItems(this) > 0) path = dataSource_->previewItemAt(this, 0);
    showItem(path);
}

void PreviewPanel::showItem(const std::optional<QString>& path)
{
    shownPath_ = path.value_or(QString());
    // The empty state reuses the cleared image page and a blank title.
    if (!path) {
        shownKind_ = kKindEmpty;
        image_->clear();
        pages_->setCurrentWidget(image_);
        setWindowTitle(QString());
        return;
    }
    const QFileInfo info(*path);
    setWindowTitle(info.fileName());
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    if (info.isFile() && reader.canRead()) {
        QSize size = reader.size();
        // Large images are decoded already scaled to fit 900 by 700 with their aspect kept, so
        // 1800 by 700 is read as 900 by 350.
        if (size.isValid() && (size.width() > kMaxImage.width() || size.height() > kMaxImage.height()))
            reader.setScaledSize(size.scaled(kMaxImage, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull()) {
            image_->setPixmap(QPixmap::fromImage(image));
            pages_->setCurrentWidget(image_);
            shownKind_ = kKindImage;
            return;
        }
    }
    // Reached when the file is not a readable image; a text file that cannot be opened falls
    // through to the file page.
    if (info.isFile() && isText(*path)) {
        QFile f(*path);
        if (f.open(QIODevice::ReadOnly)) {
            // Only the start of the file, as plain text.
            text_->setPlainText(QString::fromUtf8(f.read(kTextPreviewBytes)));
            pages_->setCurrentWidget(text_);
            shownKind_ = kKindText;
            return;
        }
    }
    static QFileIconProvider icons;
    fileIcon_->setPixmap(icons.icon(info).pixmap(128, 128));
    fileName_->setText(info.fileName());
    // Directories and other non-files show no size.
    fileSize_->setText(info.isFile() ? ByteFormatter::format(static_cast<uint64_t>(info.size())) : QString());
    pages_->setCurrentIndex(2);
    shownKind_ = kKindFile;
}

void PreviewPanel::makeKeyAndOrderFront(PreviewPanelController* controller)
{
    // Without an explicit controller, the active window is used when it implements the controller
    // interface.
    if (!controller) controller = dynamic_cast<PreviewPanelController*>(QApplication::activeWindow());
    // The previous controller is released and told so before the new one begins; asking again with
    // the same controller changes nothing but still reloads.
    if (controller && controller != controller_ && controller->acceptsPreviewPanelControl(this)) {
        releaseController();
        controller_ = controller;
        controller_->beginPreviewPanelControl(this);
    }
    reloadData();
    show();
    raise();
    activateWindow();
}

void PreviewPanel::orderOut()
{
    hide();
    releaseController();
}

void PreviewPanel::forgetController(PreviewPanelController* controller)
{
    if (controller_ == controller) releaseController();
}

void PreviewPanel::releaseController()
{
    if (!controller_) return;
    PreviewPanelController* old = controller_;
    // Cleared before notifying, so a call back into releaseController or forgetController from the
    // old controller's end hook finds nothing to release.
    controller_ = nullptr;
    old->endPreviewPanelControl(this);
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    // The delegate sees each key first and consumes it by returning true.
    if (delegate_ && delegate_->handleKeyPress(this, event)) {
        event->accept();
        return;
    }
    // Escape only hides the panel; the controller stays attached until orderOut or
    // forgetController.
    if (event->key() == Qt::Key_Escape) {
        // The panel's own close control.
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
