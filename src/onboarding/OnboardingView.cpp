#include "onboarding/OnboardingView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingView::OnboardingView(std::function<void(bool)> setHasFullDiskAccess, QWidget* parent)
    : QWidget(parent), setHasFullDiskAccess_(std::move(setHasFullDiskAccess))
{
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Welcome to Mirel's Reradaz"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppFonts::font(24, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1").arg(ColorPalette::primaryText().name()));
    auto* button = new QPushButton(QStringLiteral("Continue"), this);
    button->setObjectName(QStringLiteral("onboardingContinue"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (setHasFullDiskAccess_) setHasFullDiskAccess_(true);
    });
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(button, 0, Qt::AlignHCenter);
}
