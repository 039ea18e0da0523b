// photo-calibration: measures the image descriptor on the labelled set of make-photo-set and fits
// the raw cuts that the distance map sends to 0.18, 0.32 and 0.5.
//
//   photo-calibration OUT/labelled/pairs.tsv [--weights L,C,G] [--search]
//
// Prints, per kind of pair, the percentiles of the raw and the reported distance and the shares
// below each sensitivity, then the pair precision and recall per sensitivity (true pairs: a at
// every sensitivity, b from "Similar", c at "Loosely similar", d never), and the cuts a fit on
// the raw distances proposes. --search tries a grid of block weights and prints the best ones.
#include "platform/ImageDescriptorPrinter.h"
#include "platform/ImageSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace {
struct Pair {
    char kind;
    int a, b;
};

constexpr std::array<float, 3> kThresholds = {0.18f, 0.32f, 0.5f};
constexpr std::array<const char*, 3> kNames = {"Near-identical", "Similar", "Loosely similar"};

// Whether a pair of `kind` should group at sensitivity `s` (0, 1, 2).
bool isTrue(char kind, size_t s) { return kind == 'a' || (kind == 'b' && s >= 1) || (kind == 'c' && s == 2); }

float percentile(std::vector<float> v, double p)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double pos = p / 100.0 * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(v.size() - 1, lo + 1);
    return static_cast<float>(v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo)));
}

std::map<char, std::vector<float>> rawByKind(const std::vector<Pair>& pairs, const std::vector<FeaturePrint>& prints)
{
    std::map<char, std::vector<float>> out;
    for (const Pair& p : pairs)
        if (!prints[static_cast<size_t>(p.a)].values.empty() && !prints[static_cast<size_t>(p.b)].values.empty())
            out[p.kind].push_back(*ImageDescriptorPrinter::rawDistance(prints[static_cast<size_t>(p.a)], prints[static_cast<size_t>(p.b)]));
    return out;
}

struct Fit {
    std::array<float, 3> cuts{};
    std::array<double, 3> precision{}, recall{};
    // The aims' shares: a below the first cut, b below the second, c below the third, d not below it.
    std::array<double, 4> shares{};
    double score = 0;
};

double shareBelow(const std::map<char, std::vector<float>>& raw, char kind, float cut)
{
    if (!raw.count(kind)) return 1;
    const auto& v = raw.at(kind);
    return static_cast<double>(std::count_if(v.begin(), v.end(), [&](float d) { return d < cut; })) / static_cast<double>(v.size());
}

// Precision and recall at raw cuts.
void measure(const std::map<char, std::vector<float>>& raw, Fit& fit)
{
    for (size_t s = 0; s < 3; ++s) {
        double tp = 0, fp = 0, fn = 0;
        for (const auto& [kind, values] : raw)
            for (float d : values) {
                const bool within = d < fit.cuts[s];
                if (isTrue(kind, s)) (within ? tp : fn) += 1;
                else if (within) fp += 1;
            }
        fit.precision[s] = tp + fp > 0 ? tp / (tp + fp) : 1.0;
        fit.recall[s] = tp + fn > 0 ? tp / (tp + fn) : 1.0;
    }
}

// Cuts from the raw distances, each with room to spare for pictures unlike these: the loose cut
// at 95 % of the 1st percentile of different photographs; each tighter cut the largest value whose
// precision stays a little above its aim (0.995, 0.97), no larger than the next cut. The score is
// how far the weakest share stands above its aim, when every precision aim holds.
Fit fit(const std::map<char, std::vector<float>>& raw)
{
    const std::array<double, 3> aims = {0.99, 0.95, 0.8};
    const std::array<double, 2> fitted = {0.995, 0.97};
    std::vector<float> all;
    for (const auto& [kind, values] : raw) all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    Fit best;
    best.cuts[2] = percentile(raw.count('d') ? raw.at('d') : std::vector<float>{1.0f}, 1.0) * 0.95f;
    for (int s = 1; s >= 0; --s) {
        float chosen = 0;
        for (float candidate : all) {
            if (candidate >= best.cuts[static_cast<size_t>(s) + 1]) break;
            Fit trial = best;
            trial.cuts[static_cast<size_t>(s)] = candidate;
            measure(raw, trial);
            if (trial.precision[static_cast<size_t>(s)] >= fitted[static_cast<size_t>(s)]) chosen = candidate;
        }
        best.cuts[static_cast<size_t>(s)] = chosen > 0 ? chosen : best.cuts[static_cast<size_t>(s) + 1] * 0.5f;
    }
    measure(raw, best);
    best.shares = {shareBelow(raw, 'a', best.cuts[0]), shareBelow(raw, 'b', best.cuts[1]), shareBelow(raw, 'c', best.cuts[2]),
                   1.0 - shareBelow(raw, 'd', best.cuts[2])};
    bool ok = true;
    for (size_t s = 0; s < 3; ++s) ok = ok && best.precision[s] >= aims[s];
    // How far the weakest share stands above its aim (a 95 %, b 80 %, c 50 %).
    // Ties (a often at 100 %) go to the larger sum of the b and c shares.
    best.score = ok ? std::min({best.shares[0] / 0.95, best.shares[1] / 0.8, best.shares[2] / 0.5}) +
                          0.1 * (best.shares[1] + best.shares[2])
                    : 0.0;
    return best;
}

void report(const std::map<char, std::vector<float>>& raw, const Fit& f)
{
    std::printf("cuts_raw=%.4f,%.4f,%.4f\n", f.cuts[0], f.cuts[1], f.cuts[2]);
    std::printf("\nkind pairs | raw p5 p50 p95 p99 | reported p1 p5 p50 p95 p99 | <0.18 <0.32 <0.5\n");
    for (const auto& [kind, values] : raw) {
        std::vector<float> reported;
        for (float d : values) reported.push_back(ImageDescriptorPrinter::reportedFromRaw(d));
        std::array<double, 3> below{};
        for (float d : reported)
            for (size_t s = 0; s < 3; ++s) below[s] += d < kThresholds[s] ? 1 : 0;
        const double n = static_cast<double>(values.size());
        std::printf("%c %zu | %.3f %.3f %.3f %.3f | %.3f %.3f %.3f %.3f %.3f | %.1f%% %.1f%% %.1f%%\n", kind, values.size(),
                    percentile(values, 5), percentile(values, 50), percentile(values, 95), percentile(values, 99),
                    percentile(reported, 1), percentile(reported, 5), percentile(reported, 50), percentile(reported, 95),
                    percentile(reported, 99), 100 * below[0] / n, 100 * below[1] / n, 100 * below[2] / n);
    }
    // Precision and recall with the knots in use (the reported distance against each threshold).
    Fit inUse;
    for (size_t s = 0; s < 3; ++s) inUse.cuts[s] = ImageDescriptorPrinter::rawFromReported(kThresholds[s]);
    measure(raw, inUse);
    std::printf("\nsensitivity | precision recall (knots in use) | precision recall (fitted cuts)\n");
    for (size_t s = 0; s < 3; ++s)
        std::printf("%s | %.3f %.3f | %.3f %.3f\n", kNames[s], inUse.precision[s], inUse.recall[s], f.precision[s], f.recall[s]);
}
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: photo-calibration PAIRS.tsv [--weights L,C,G] [--search]\n");
        return 2;
    }
    ImageDescriptorPrinter::Weights weights = ImageDescriptorPrinter::kWeights;
    bool search = false, holdout = false;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--search")) search = true;
        if (args[i] == QLatin1String("--holdout")) holdout = true;
        if (args[i] == QLatin1String("--weights") && i + 1 < args.size()) {
            const QStringList w = args[++i].split(QLatin1Char(','));
            if (w.size() == 6) weights = {w[0].toFloat(), w[1].toFloat(), w[2].toFloat(), w[3].toFloat(), w[4].toFloat(), w[5].toFloat()};
        }
    }

    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QHash<QString, int> index;
    QStringList paths;
    std::vector<Pair> pairs;
    auto id = [&](const QString& path) {
        auto it = index.find(path);
        if (it != index.end()) return it.value();
        paths << path;
        return *index.insert(path, static_cast<int>(paths.size() - 1));
    };
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 3 || f[0].isEmpty()) continue;
        pairs.push_back({f[0][0], id(QString::fromUtf8(f[1])), id(QString::fromUtf8(f[2]))});
    }

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const QList<ImageDescriptorPrinter::Blocks> blocks =
        QtConcurrent::blockingMapped(&pool, paths, [](const QString& path) {
            const QImage image = ImageSource::decode(path.toStdString(), ImageDescriptorPrinter::kDecodeSide);
            return image.isNull() ? ImageDescriptorPrinter::Blocks{} : ImageDescriptorPrinter::blocks(image);
        });
    auto printsWith = [&](const ImageDescriptorPrinter::Weights& w) {
        std::vector<FeaturePrint> prints;
        for (const auto& b : blocks) prints.push_back(b.lowFrequencies.empty() ? FeaturePrint{} : ImageDescriptorPrinter::combine(b, w));
        return prints;
    };

    if (search) {
        struct Tried {
            ImageDescriptorPrinter::Weights w;
            Fit f;
        };
        std::vector<Tried> tried;
        const ImageDescriptorPrinter::Weights base = weights;
        for (float c : {0.5f, 1.0f, 2.0f, 3.0f})
            for (float g : {0.0f, 0.5f, 1.0f, 1.5f})
                for (float l : {0.0f, 0.5f, 1.0f, 1.5f})
                    for (float p : {0.0f, 0.5f, 1.0f, 2.0f, 3.0f}) {
                        ImageDescriptorPrinter::Weights w = base;
                        w.lowFrequencies = l;
                        w.colours = c;
                        w.gradients = g;
                        w.palette = p;
                        tried.push_back({w, fit(rawByKind(pairs, printsWith(w)))});
                    }
        std::sort(tried.begin(), tried.end(), [](const Tried& a, const Tried& b) { return a.f.score > b.f.score; });
        for (size_t i = 0; i < std::min<size_t>(10, tried.size()); ++i) {
            const Tried& t = tried[i];
            std::printf("weights=%.1f,%.1f,%.1f,%.1f,%.2f,%.2f score=%.3f shares=%.3f,%.3f,%.3f,%.3f precision=%.3f,%.3f,%.3f\n",
                        t.w.lowFrequencies, t.w.colours, t.w.gradients, t.w.palette, t.w.lowFrequencyFloor, t.w.gradientFloor, t.f.score,
                        t.f.shares[0], t.f.shares[1], t.f.shares[2], t.f.shares[3], t.f.precision[0], t.f.precision[1], t.f.precision[2]);
        }
        return 0;
    }

    const std::vector<FeaturePrint> prints = printsWith(weights);
    if (holdout) {
        // Cuts fitted on every other photograph, shares measured on the rest (d: pairs within each half).
        QHash<QString, int> order;
        auto half = [&](int image) {
            const QString folder = paths[image].section(QLatin1Char('/'), 0, -2);
            if (!order.contains(folder)) order.insert(folder, static_cast<int>(order.size()));
            return order[folder] % 2;
        };
        for (const Pair& p : pairs) (void)half(p.a);
        std::array<std::vector<Pair>, 2> halves;
        for (const Pair& p : pairs)
            if (half(p.a) == half(p.b)) halves[static_cast<size_t>(half(p.a))].push_back(p);
        for (int h = 0; h < 2; ++h) {
            const Fit f = fit(rawByKind(halves[static_cast<size_t>(h)], prints));
            const auto other = rawByKind(halves[static_cast<size_t>(1 - h)], prints);
            Fit check = f;
            measure(other, check);
            std::printf("fit on half %d, checked on half %d: a<r1 %.3f b<r2 %.3f c<r3 %.3f d>=r3 %.3f precision %.3f %.3f %.3f\n", h,
                        1 - h, shareBelow(other, 'a', f.cuts[0]), shareBelow(other, 'b', f.cuts[1]), shareBelow(other, 'c', f.cuts[2]),
                        1.0 - shareBelow(other, 'd', f.cuts[2]), check.precision[0], check.precision[1], check.precision[2]);
        }
        return 0;
    }
    const auto raw = rawByKind(pairs, prints);
    std::printf("images=%lld pairs=%zu weights=%.2f,%.2f,%.2f,%.2f,%.2f,%.2f\n", static_cast<long long>(paths.size()), pairs.size(),
                weights.lowFrequencies, weights.colours, weights.gradients, weights.palette, weights.lowFrequencyFloor,
                weights.gradientFloor);
    {
        // The structure blocks' lengths before scaling, to place their floors.
        std::vector<float> low, grad;
        for (const auto& b : blocks) {
            if (b.lowFrequencies.empty()) continue;
            double l = 0, g = 0;
            for (float x : b.lowFrequencies) l += x * x;
            for (float x : b.gradients) g += x * x;
            low.push_back(static_cast<float>(std::sqrt(l)));
            grad.push_back(static_cast<float>(std::sqrt(g)));
        }
        std::printf("lengths low p1 p50 p99 %.3f %.3f %.3f gradients %.3f %.3f %.3f\n", percentile(low, 1), percentile(low, 50),
                    percentile(low, 99), percentile(grad, 1), percentile(grad, 50), percentile(grad, 99));
    }
    report(raw, fit(raw));
    {
        // Every two pictures of different photographs (variants included), with the knots in use.
        std::vector<int> photo(static_cast<size_t>(paths.size()));
        QHash<QString, int> folders;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString folder = paths[i].section(QLatin1Char('/'), 0, -2);
            photo[static_cast<size_t>(i)] = folders.contains(folder) ? folders[folder] : *folders.insert(folder, static_cast<int>(folders.size()));
        }
        std::array<double, 3> below{};
        double count = 0;
        for (size_t i = 0; i < prints.size(); ++i)
            for (size_t j = i + 1; j < prints.size(); ++j) {
                if (photo[i] == photo[j] || prints[i].values.empty() || prints[j].values.empty()) continue;
                const float d = ImageDescriptorPrinter::reportedFromRaw(*ImageDescriptorPrinter::rawDistance(prints[i], prints[j]));
                count += 1;
                for (size_t s = 0; s < 3; ++s) below[s] += d < kThresholds[s] ? 1 : 0;
            }
        std::printf("\nall pictures of different photographs: %.0f pairs | <0.18 %.3f%% <0.32 %.3f%% <0.5 %.3f%%\n", count,
                    100 * below[0] / count, 100 * below[1] / count, 100 * below[2] / count);
    }
    // Per variant (the file name of the second picture, without extension), medians and extremes.
    std::map<QString, std::vector<float>> byVariant;
    std::map<QString, std::pair<float, QString>> farthest;
    for (const Pair& p : pairs) {
        if (p.kind == 'd' || prints[static_cast<size_t>(p.a)].values.empty() || prints[static_cast<size_t>(p.b)].values.empty()) continue;
        const QString name = paths[p.b].section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, -2);
        const float d = ImageDescriptorPrinter::reportedFromRaw(
            *ImageDescriptorPrinter::rawDistance(prints[static_cast<size_t>(p.a)], prints[static_cast<size_t>(p.b)]));
        byVariant[name].push_back(d);
        if (d >= farthest[name].first) farthest[name] = {d, paths[p.b].section(QLatin1Char('/'), -2, -2)};
    }
    std::printf("\nvariant | reported min p50 max | farthest photograph\n");
    for (const auto& [name, values] : byVariant)
        std::printf("%s | %.3f %.3f %.3f | %s\n", qPrintable(name), percentile(values, 0), percentile(values, 50), percentile(values, 100),
                    qPrintable(farthest[name].second));
    return 0;
}
