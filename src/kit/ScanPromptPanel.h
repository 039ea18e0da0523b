// What a module screen shows before its first scan: the module's symbol filled with a gradient on a
// soft glow, a title, a centred message, a gradient scan button that casts a shadow, and the
// folders a scan looks in. Painted, with the button's own hit test and pressed look. Owned by the
// module screen, which gives the button's action.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class ScanPromptPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScanSymbol = QStringLiteral("magnifyingglass");
    static inline const QString kFoldersLabel = QStringLiteral("Scanned folders:");
    static inline const QString kHomeFolders = QStringLiteral("Downloads · Documents · Desktop · Pictures · Movies · Music");

    struct Look {
        QString symbol;
        QColor glow;          // the glow's centre; it fades to clear at the emblem's edge
        QColor symbolTop, symbolBottom;
        QColor buttonLeading, buttonTrailing;
        QColor buttonShadow;
    };

    // `message` may hold line feeds; each line is centred.
    ScanPromptPanel(const Look& look, const QString& title, const QString& message, const QString& buttonLabel,
                    std::function<void()> onScan, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    const QString& buttonLabel() const { return buttonLabel_; }
    QRectF buttonRect() const;

    static constexpr double kEmblem = 120, kSymbolSize = 48, kSpacing = 20, kFoldersGap = 8;
    static constexpr double kButtonPadH = 24, kButtonPadV = 12, kButtonRadius = 10;
    static constexpr double kShadowRadius = 8, kShadowOffsetY = 4;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    double contentHeight() const;
    double messageHeight() const;
    QSizeF buttonSize() const;

    Look look_;
    QString title_, message_, buttonLabel_;
    std::function<void()> onScan_;
    bool pressed_ = false;
};
