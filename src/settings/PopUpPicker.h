// The settings' pop-up menu button: shows the label of the entry whose value equals the stored
// one (nothing when none does) and, on a click, a menu of the entries with that one marked.
// Choosing an entry writes its value through the binding; a stored value outside the entries is
// shown unmarked and never written back. Owned by the tab that places it.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <cstdint>
#include <functional>

class QMenu;

class PopUpPicker : public QAbstractButton {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        int64_t value;
    };
    PopUpPicker(QList<Entry> entries, int width, std::function<int64_t()> get, std::function<void(int64_t)> set,
                QWidget* parent = nullptr);

    // The entry matching the stored value, or -1.
    int selectedIndex() const;
    QString shownText() const;
    // The entries' menu (its actions are the entries, in order).
    QMenu* menu() const { return menu_; }
    // Re-reads the stored value.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<Entry> entries_;
    int width_;
    std::function<int64_t()> get_;
    std::function<void(int64_t)> set_;
    QMenu* menu_;
};
