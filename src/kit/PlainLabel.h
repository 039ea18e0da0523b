// A label for text of the screens' own or from outside (file and app names): plain text only, in
// one font and colour. Owned by whoever places it.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
