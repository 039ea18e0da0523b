// The slim vertical scroll indicator of the dark lists: a translucent rounded handle on a clear
// track, no arrow buttons, in place of the style's full scroll bar.
#pragma once

class QScrollBar;

namespace SlimScrollBar {
void apply(QScrollBar* bar);
}
