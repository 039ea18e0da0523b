/*
 * Builds Motion values through clamping factories and steps a unit-mass spring numerically.
 * stiffness and damping turn response and damping fraction into the constants stepSpring
 * integrates.
 */
#include "kit/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Motion Motion::spring(double response, double dampingFraction)
{
    Motion m;
    m.kind_ = Kind::Spring;
    // The floor keeps stiffness and damping from dividing by zero.
    m.response_ = std::max(0.01, response);
    m.damping_ = std::max(0.0, dampingFraction);
    return m;
}

Motion Motion::curved(double seconds, QEasingCurve::Type type)
{
    Motion m;
    m.kind_ = Kind::Curve;
    m.duration_ = std::max(0.0, seconds);
    m.curve_ = QEasingCurve(type);
    return m;
}

// Cubic curves: closest to the platform's ease-out and ease-in-out timing.
Motion Motion::easeOut(double seconds) { return curved(seconds, QEasingCurve::OutCubic); }
Motion Motion::easeInOut(double seconds) { return curved(seconds, QEasingCurve::InOutCubic); }
Motion Motion::linear(double seconds) { return curved(seconds, QEasingCurve::Linear); }

double Motion::stiffness() const
{
    // For a response of 0.5, w is 4π (about 12.57) and k about 157.9.
    const double w = 2.0 * std::numbers::pi / response_;
    return w * w;
}

// A fraction of 1 at response 0.5 gives 8π, about 25.1, which equals 2√k: critical damping.
double Motion::damping() const { return 4.0 * std::numbers::pi * damping_ / response_; }

void Motion::stepSpring(double target, double dt, double& position, double& velocity) const
{
    const double k = stiffness(), c = damping();
    constexpr double kMaxStep = 1.0 / 600.0;
    // A 1/60 s frame takes 10 sub-steps of 1/600; a dt of 0 runs one empty step.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kMaxStep)));
    const double h = dt / steps;
    for (int i = 0; i < steps; ++i) {
        // Semi-implicit Euler: stable for these stiffnesses at this step size.
        const double a = -k * (position - target) - c * velocity;
        velocity += a * h;
        position += velocity * h;
    }
}
