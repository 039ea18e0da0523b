/*
 * Builds the side panel as a header, a one-pixel divider and a FolderRowList that takes the
 * remaining height. The header holds the up button, a folder symbol, an elided title and the size
 * label. refreshHeader rereads the focused node on progress, root and focus changes. The list
 * listens to the same view model on its own, and its staged verdicts are forwarded unchanged.
 */
#include "scanner/LiveFolderTree.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "scan/ScanViewModel.h"
#include "scanner/FolderRowList.h"
#include "scanner/StatsBarStyle.h"
#include "kit/SymbolView.h"
#include "scanner/TextLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The go-up button: a bold chevron on a faint accent circle, no bezel.
class UpButton : public QAbstractButton {
public:
    explicit UpButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(24, 24);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(ColorPalette::accent(), 0.12));
        p.drawEllipse(QRectF(rect()));
        Symbols::paint(p, QRectF(rect()).center(), QStringLiteral("chevron.left"), 12, ColorPalette::accent());
    }
};

// One line of bold text that ends in an ellipsis when it does not fit.
class TitleText : public QWidget {
public:
    explicit TitleText(QWidget* parent) : QWidget(parent)
    {
        // An ignored horizontal policy keeps a long name from widening the panel; the width comes
        // from the layout's stretch, and the text is elided in paint.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(QFontMetricsF(font()).height())));
    }
    void setText(const QString& text)
    {
        text_ = text;
        update();
    }
    const QString& text() const { return text_; }
    static QFont font() { return AppFonts::font(12, QFont::Bold); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetricsF fm(font());
        p.setFont(font());
        p.setPen(ColorPalette::primaryText());
        // The text is elided to the current width and vertically centred by its line box.
        p.drawText(QPointF(0, (height() - fm.height()) / 2.0 + fm.ascent()), fm.elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};
}  // namespace

LiveFolderTree::LiveFolderTree(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    up_ = new UpButton(header);
    up_->setToolTip(QString::fromLatin1(kUpTooltip));
    connect(up_, &QAbstractButton::clicked, this, [this] { viewModel_.drillUp(); });
    row->addWidget(up_);
    row->addWidget(new SymbolView(QStringLiteral("folder.fill"), 12, ColorPalette::accent(), header));
    title_ = new TitleText(header);
    // A stretch of 1 gives the title all the spare room, while the size label keeps its natural
    // width.
    row->addWidget(title_, 1);
    size_ = textLabel(QString(), AppFonts::font(12, QFont::Bold), ColorPalette::accent(), header);
    row->addWidget(size_);
    column->addWidget(header);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // The divider is just a widget filled from its Window palette role.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, SystemColors::opacity(Qt::white, 0.06));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    list_ = new FolderRowList(viewModel_, this);
    // The list's verdict is forwarded as this widget's own signal.
    connect(list_, &FolderRowList::staged, this, &LiveFolderTree::staged);
    column->addWidget(list_, 1);

    for (auto signal : {&ScanViewModel::progressChanged, &ScanViewModel::rootChanged})
        connect(&viewModel_, signal, this, &LiveFolderTree::refreshHeader);
    connect(&viewModel_, &ScanViewModel::focusChanged, this, &LiveFolderTree::refreshHeader);
    refreshHeader();
}

// title_ is assigned only a TitleText, in the constructor, so the cast matches its real type.
QString LiveFolderTree::title() const { return static_cast<TitleText*>(title_)->text(); }
QString LiveFolderTree::sizeText() const { return size_->text(); }

void LiveFolderTree::refreshHeader()
{
    const auto& focused = viewModel_.focusedNode();
    const auto& root = viewModel_.rootNode();
    // The up button is hidden with no focus and when the focus is the root. With a focus but no
    // root, it shows.
    up_->setVisible(focused && (!root || root->id() != focused->id()));
    if (focused) {
        // Name and size are read under the tree's lock, because a walk may still be writing them.
        auto lock = focused->readLock();
        static_cast<TitleText*>(title_)->setText(Paths::display(focused->name()));
        size_->setText(ByteFormatter::format(focused->size()));
    } else {
        // With nothing focused, the header shows kRootTitle and no size.
        static_cast<TitleText*>(title_)->setText(QString::fromLatin1(kRootTitle));
        size_->setText(QString());
    }
}

QSize LiveFolderTree::sizeHint() const { return {kIdealWidth, 400}; }
QSize LiveFolderTree::minimumSizeHint() const { return {kMinimumWidth, 100}; }

void LiveFolderTree::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), StatsBarStyle::background());
}
