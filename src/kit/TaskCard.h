// The card of the maintenance and developer cleanup screens: a symbol tile, a title (with an
// optional badge beside it) over wrapping lines of text, the card's capsule action button, and
// under the title a result line in green or red. Owned by its screen.
#pragma once

#include "kit/ModuleCard.h"

#include <QColor>
#include <QFont>
#include <functional>
#include <optional>
#include <vector>

class CapsuleActionButton;
class QLabel;
class SymbolLine;
class TextBlock;

class TaskCard : public ModuleCard {
    Q_OBJECT
public:
    struct Line {
        QString text;
        QFont font;
        QColor color;
    };
    struct Result {
        bool failed = false;
        QString text;
        int maxLines = 0;
    };
    static constexpr double kTileSize = 38;
    static constexpr int kRowSpacing = 14;
    // The result line lines up under the title.
    static constexpr int kResultInset = 52;

    TaskCard(const QString& icon, const QColor& tint, const QString& title, std::vector<Line> lines,
             const QString& buttonLabel, const QString& buttonIcon, const QString& busyLabel,
             std::function<void()> action, QWidget* titleBadge = nullptr, QWidget* parent = nullptr);

    void setLineText(size_t index, const QString& text);
    void setBusy(bool busy);
    void setResult(const std::optional<Result>& result);

    CapsuleActionButton* button() const { return button_; }
    QLabel* titleLabel() const { return title_; }
    const std::vector<TextBlock*>& lineBlocks() const { return lines_; }
    // Null while there is no result.
    SymbolLine* resultLine() const;

private:
    QLabel* title_;
    std::vector<TextBlock*> lines_;
    CapsuleActionButton* button_;
    QWidget* resultRow_;
    SymbolLine* result_;
};
