/*
 * Lays out a centred header and a column of VolumeCards, one per volume from ScanViewModel,
 * between two equal stretches so the block sits in the vertical middle. rebuild discards and
 * recreates every card whenever the model's volume list or selection changes, marking the card
 * whose id matches the selected volume. A card's click selects its volume and then starts a scan
 * at the mount point of whatever the model reports as selected.
 */
#include "scanner/VolumePickerView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "scan/ScanViewModel.h"
#include "kit/SymbolView.h"
#include "scanner/TextLabel.h"
#include "scanner/VolumeCard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kStandardInset = 16;
}  // namespace

VolumePickerView::VolumePickerView(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kStandardInset, kStandardInset, kStandardInset, kStandardInset);
    column->setSpacing(20);
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("internaldrive.fill"), 36, ColorPalette::accent(), this), 0, Qt::AlignHCenter);
    header->addWidget(textLabel(QString::fromLatin1(kTitle), AppFonts::font(18, QFont::DemiBold), ColorPalette::primaryText(), this), 0,
                      Qt::AlignHCenter);
    header->addWidget(textLabel(QString::fromLatin1(kSubtitle), AppFonts::font(12), ColorPalette::subtleText(), this), 0,
                      Qt::AlignHCenter);
    column->addLayout(header);

    list_ = new QWidget(this);
    list_->setMaximumWidth(kListWidth);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    column->addWidget(list_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&viewModel_, &ScanViewModel::volumesChanged, this, &VolumePickerView::rebuild);
    connect(&viewModel_, &ScanViewModel::selectedVolumeChanged, this, &VolumePickerView::rebuild);
    rebuild();
}

// Collects the cards now in the list layout, in order, skipping any item that is not a VolumeCard.
std::vector<VolumeCard*> VolumePickerView::cards() const
{
    std::vector<VolumeCard*> out;
    for (int i = 0; i < listLayout_->count(); ++i)
        if (auto* card = qobject_cast<VolumeCard*>(listLayout_->itemAt(i)->widget())) out.push_back(card);
    return out;
}

void VolumePickerView::rebuild()
{
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // deleteLater rather than delete: a card's own action calls setSelectedVolume, and a
        // rebuild reached through selectedVolumeChanged can run while that card's click is still
        // on the stack.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& selected = viewModel_.selectedVolume();
    for (const DiskInfo& volume : viewModel_.volumes()) {
        // The volume is captured by value so the action does not depend on the model's list
        // staying the same; no scan starts if the model reports no selection after setting it.
        auto* card = new VolumeCard(volume, selected && selected->id == volume.id, [this, volume] {
            viewModel_.setSelectedVolume(volume);
            if (const auto& chosen = viewModel_.selectedVolume()) viewModel_.startScan(chosen->mountPoint);
        }, list_);
        card->setFixedWidth(kListWidth);
        listLayout_->addWidget(card);
    }
    // With no volumes the empty list is hidden and only the header shows.
    list_->setVisible(!viewModel_.volumes().empty());
}
