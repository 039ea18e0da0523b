// How an animated value travels to its target: a spring given by response and damping fraction
// (the declarative toolkits' way of saying it), or a timed curve. Plain values; AnimatedValue
// runs them.
#pragma once

#include <QEasingCurve>

class Motion {
public:
    enum class Kind { Spring, Curve };

    // A spring of unit mass: `response` is the period in seconds of the undamped oscillation,
    // `dampingFraction` 1 is critically damped, below 1 overshoots.
    static Motion spring(double response, double dampingFraction);
    static Motion easeOut(double seconds);
    static Motion easeInOut(double seconds);
    static Motion linear(double seconds);

    Kind kind() const { return kind_; }
    double response() const { return response_; }
    double dampingFraction() const { return damping_; }
    double duration() const { return duration_; }
    const QEasingCurve& curve() const { return curve_; }

    double stiffness() const;  // (2π / response)²
    double damping() const;    // 4π · dampingFraction / response

    // One step of the spring equation from (position, velocity) towards `target`; returns the
    // new pair. Sub-steps keep stiff springs stable at frame-sized steps.
    void stepSpring(double target, double dt, double& position, double& velocity) const;

private:
    Motion() = default;
    static Motion curved(double seconds, QEasingCurve::Type type);
    Kind kind_ = Kind::Curve;
    double response_ = 0.5;
    double damping_ = 1.0;
    double duration_ = 0.25;
    QEasingCurve curve_{QEasingCurve::Linear};
};
