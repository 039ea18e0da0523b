// A plain-text label (outside text is never read as markup) in one font and colour, centred, for
// the scanner's headings.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
