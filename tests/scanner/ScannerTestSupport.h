// Helpers of the scanner screen's tests: animations off for the test's length, pointer moves and
// clicks delivered to a widget, and a hand-made tree.
#pragma once

#include "kit/AnimatedValue.h"
#include "scan/FileNode.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Values land on their targets at once while it lives.
struct AnimationsOff {
    AnimationsOff() { AnimatedValue::setAnimationsEnabled(false); }
    ~AnimationsOff() { AnimatedValue::setAnimationsEnabled(true); }
};

// Delivered straight to the widget: the application drops a move to where the pointer already
// was, which an earlier test may have left it.
inline void pointAt(QWidget* widget, const QPointF& position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QCoreApplication::processEvents();
}

inline void clickAt(QWidget* widget, const QPointF& position)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, position.toPoint());
    QCoreApplication::processEvents();
}

inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
    QCoreApplication::processEvents();
}

// A folder `name` below `parent` holding files of the given sizes (named f0, f1, ...).
inline FileNode addFolder(FileNode parent, const std::string& name, const std::vector<uint64_t>& files)
{
    FileNode folder = parent.addChild(name, true, 0);
    for (size_t i = 0; i < files.size(); ++i) folder.addChild("f" + std::to_string(i), false, files[i]);
    return folder;
}
