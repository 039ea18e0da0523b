/*
 * Shows a module's raw name, centred, in large bold secondary-coloured text, and keeps the mode it
 * was built for.
 */
#include "shell/ModulePlaceholderView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"

#include <QLabel>
#include <QVBoxLayout>

ModulePlaceholderView::ModulePlaceholderView(AppMode mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(mode.rawValue(), this);
    // Plain text, so the name is never read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppFonts::font(22, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1").arg(ColorPalette::secondaryText().name()));
    layout->addWidget(title, 0, Qt::AlignCenter);
}
