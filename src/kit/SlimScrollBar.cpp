/*
 * Gives one scroll bar the slim look through a style sheet.
 */
#include "kit/SlimScrollBar.h"

#include <QScrollBar>

namespace SlimScrollBar {
void apply(QScrollBar* bar)
{
    // Built once on first call and shared by every bar.
    static const QString style = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.3); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
    // Set on the bar itself, so other widgets keep the style's own scroll bars.
    bar->setStyleSheet(style);
}
}  // namespace SlimScrollBar
