// Loads the static Inter font files by path and makes Inter the application font, so what the
// screens draw does not depend on which Inter (if any) the machine has installed for the user.
#pragma once

#include <QFont>
#include <QString>

namespace AppFonts {
inline const QString kFamily = QStringLiteral("Inter");
// Returns false when the font files are missing (the system font is used then).
bool install();
// The application font at a point size (1 pt = 1 px at scale 1) and weight.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
}  // namespace AppFonts
