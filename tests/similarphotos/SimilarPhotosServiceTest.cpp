// The similar-photo finder on a table-driven printer: what the walk takes, the default folders,
// the leader grouping and its edge cases, best-first order, progress, a whole scan with the cache,
// and removal (the best photo and photos in no group are never handed over; only what moved leaves).
#include "foundation/ActivityTracker.h"
#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineService.h"
#include "similarphotos/FeaturePrintCache.h"
#include "similarphotos/SimilarPhotosService.h"
#include "support/FakeFeaturePrinter.h"
#include "support/LinkSwap.h"
#include "support/TestEnvironment.h"

#include <QFuture>
#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

using TestEnvironment::waitUntil;
using TestEnvironment::writeFile;

namespace {
// 60000 bytes clears the walk's minimum size, which the walk test places between 51199 and 51200
// bytes.
constexpr size_t kBig = 60000;

// Fills the file with 'p' bytes, not an image: the walk judges by name and size, and the fake
// printer is keyed by names.
std::string make(const std::string& folder, const std::string& name, size_t size = kBig)
{
    return writeFile(Paths::join(folder, name), std::string(size, 'p'));
}

// A set drops walk order and duplicates, so tests using it compare membership only.
std::set<std::string> names(const std::vector<SimilarPhoto>& photos)
{
    std::set<std::string> out;
    for (const SimilarPhoto& p : photos) out.insert(p.name);
    return out;
}

// Builds a record with no file behind it, since the path lies under /nowhere; pixels default to 0,
// meaning not yet read, and size to kBig.
SimilarPhoto photo(const std::string& name, int64_t pixels = 0, uint64_t size = kBig, int64_t modDate = 0)
{
    SimilarPhoto p;
    p.path = "/nowhere/" + name;
    p.name = name;
    p.pixelCount = pixels;
    p.size = size;
    p.modDate = modDate;
    return p;
}

// Keeps both the order of groups and the order inside each, so comparisons against it also check
// the best-first ordering.
std::vector<std::vector<std::string>> groupNames(const std::vector<SimilarPhotoGroup>& groups)
{
    std::vector<std::vector<std::string>> out;
    for (const SimilarPhotoGroup& g : groups) {
        out.emplace_back();
        for (const SimilarPhoto& p : g.photos) out.back().push_back(p.name);
    }
    return out;
}
}  // namespace

TEST(SimilarPhotoWalk, TakesVisibleImagesOfTheMinimumSizeOutsideLibrariesAndHiddenFolders)
{
    const std::string root = TestEnvironment::scratch("Pictures");
    // The table pins the rules: 51200 bytes is taken and 51199 is not, so the minimum is
    // inclusive; suffixes match regardless of case; a leading dot, a .photoslibrary or .APP bundle
    // and a dot folder all exclude, while a plain folder named photoslibrary is walked.
    const struct {
        const char* path;
        size_t size;
        bool taken;
    } files[] = {
        {"exact.jpg", 51200, true},
        {"short.jpg", 51199, false},
        {"IMG_1.JPG", kBig, true},
        {"x.HeIc", kBig, true},
        {"scan.tiff", kBig, true},
        {"anim.webp", kBig, true},
        {".hidden.jpg", kBig, false},
        {"photo.jpeg.bak", kBig, false},
        {"noextension", kBig, false},
        {"jpg", kBig, false},
        {"Photos Library.photoslibrary/inside.jpg", kBig, false},
        {"Some.APP/icon.png", kBig, false},
        {".git/blob.png", kBig, false},
        {"photoslibrary/kept.jpg", kBig, true},
        {"deep/er/still.png", kBig, true},
    };
    for (const auto& f : files) make(root, f.path, f.size);
    // A link to a file and a link to a folder outside the root are added; neither name appears in
    // the expected set, so the walk follows neither.
    const std::string outside = make(TestEnvironment::scratch("outside"), "linked-target.jpg");
    ASSERT_EQ(::symlink(outside.c_str(), Paths::join(root, "link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(Paths::parentPath(outside).c_str(), Paths::join(root, "linked-folder").c_str()), 0);

    std::set<std::string> expected;
    for (const auto& f : files)
        if (f.taken) expected.insert(Paths::lastComponent(f.path));
    const auto photos = SimilarPhotosService::enumerateImages({root}, {}, SimilarPhotosService::kMinFileSize);
    EXPECT_EQ(names(photos), expected);
    for (const SimilarPhoto& p : photos) {
        struct stat st;
        // Each listed size and modification second must equal what stat reports now, so the walk
        // records the file's own metadata.
        ASSERT_EQ(::stat(p.path.c_str(), &st), 0);
        EXPECT_EQ(p.size, static_cast<uint64_t>(st.st_size));
        EXPECT_EQ(p.modDate, st.st_mtim.tv_sec);
        EXPECT_EQ(p.pixelCount, 0);  // read by the print pass
    }
}

TEST(SimilarPhotoWalk, SkipsExcludedFoldersComparedStandardisedAndCountsAPathOnce)
{
    const std::string root = TestEnvironment::scratch("Pictures");
    make(root, "Old/a.jpg");
    make(root, "Old/deeper/b.jpg");
    make(root, "Older/c.jpg");
    make(root, "top.jpg");
    // Stored with a trailing slash and a dot segment: still the folder "Old".
    const QStringList excluded = {Paths::display(root + "/./Old/")};
    // Older survives although its name begins with Old, so exclusion matches whole path
    // components, not a string prefix; everything under Old, however deep, is dropped.
    EXPECT_EQ(names(SimilarPhotosService::enumerateImages({root}, excluded, 1)), (std::set<std::string>{"c.jpg", "top.jpg"}));
    // A root that is itself excluded yields nothing, not even its direct files.
    EXPECT_TRUE(SimilarPhotosService::enumerateImages({root + "/Old"}, excluded, 1).empty());
    // The same holds when the exclusion is the root's own path.
    EXPECT_TRUE(SimilarPhotosService::enumerateImages({root}, {Paths::display(root)}, 1).empty());
    // Overlapping roots and a missing one.
    EXPECT_EQ(SimilarPhotosService::enumerateImages({root, root + "/Older", "/nonexistent"}, {}, 1).size(), 4u);
}

TEST(SimilarPhotoWalk, DefaultFoldersAddTheUserFoldersThatAreNotTheHomeFolder)
{
    const std::string home = TestEnvironment::home();
    // The $HOME entries resolve against the test home: the result keeps the standard Pictures,
    // Downloads, Desktop and Documents folders, adds the custom desktop folder after Desktop, and
    // adds neither the home folder itself nor "/".
    writeFile(Paths::join(home, ".config/user-dirs.dirs"),
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_DOWNLOAD_DIR=\"$HOME\"\n"
              "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
              "XDG_DOCUMENTS_DIR=\"/\"\n");
    EXPECT_EQ(SimilarPhotosService::defaultScanPaths(),
              (std::vector<std::string>{home + "/Pictures", home + "/Downloads", home + "/Desktop", home + "/Schreibtisch",
                                        home + "/Documents"}));
}

TEST(SimilarPhotoGrouping, LeadersDecideWithAStrictThreshold)
{
    // Each case lists the walk order, the only distances the fake printer is given, a threshold
    // and the expected groups in order.
    const struct {
        const char* what;
        std::vector<std::string> walk;
        std::vector<std::tuple<std::string, std::string, float>> distances;
        float threshold;
        std::vector<std::vector<std::string>> groups;
    } cases[] = {
        {"at the threshold", {"a", "b"}, {{"a", "b", 0.32f}}, 0.32f, {}},
        {"just below", {"a", "b"}, {{"a", "b", 0.3199f}}, 0.32f, {{"a", "b"}}},
        {"members are compared with the leader only",
         {"A", "B", "C"},
         {{"A", "B", 0.1f}, {"A", "C", 0.4f}, {"B", "C", 0.1f}},
         0.32f,
         {{"A", "B"}}},
        {"the first fitting group wins",
         {"a", "b", "c"},
         {{"a", "b", 0.9f}, {"a", "c", 0.3f}, {"b", "c", 0.01f}},
         0.32f,
         {{"a", "c"}}},
        {"a failing distance tries the next group",
         {"a", "b", "c"},
         {{"a", "b", 0.9f}, {"b", "c", 0.1f}},  // a-c cannot be compared
         0.5f,
         {{"b", "c"}}},
        {"a picture without a print joins nothing", {"a", "noprint", "b"}, {{"a", "b", 0.1f}}, 0.32f, {{"a", "b"}}},
    };
    // Traces: 0.32 at a threshold of 0.32 fails, so the test is strict; C is 0.4 from leader A and
    // joins nothing though 0.1 from B; c meets a at 0.3 first and stays there despite being 0.01
    // from b; with no a-c distance c moves on to b's group; a group of one, like a in that case,
    // is never published.
    for (const auto& c : cases) {
        // A fresh printer per case keeps distances and counters from leaking between cases.
        FakeFeaturePrinter printer;
        for (const auto& [a, b, d] : c.distances) printer.setDistance(a, b, d);
        std::vector<SimilarPhoto> photos;
        for (const std::string& n : c.walk) photos.push_back(photo(n));
        const auto result = SimilarPhotosService::groupBySimilarity(photos, c.threshold, printer, {}, 2);
        EXPECT_EQ(groupNames(result.groups), c.groups) << c.what;
    }
}

TEST(SimilarPhotoGrouping, FewerThanTwoPicturesComputeNothing)
{
    FakeFeaturePrinter printer;
    printer.addPicture("only");
    int progressCalls = 0;
    // A single picture returns before any print is computed or any progress reported, and the
    // cache folder is never created.
    const auto result = SimilarPhotosService::groupBySimilarity({photo("only")}, 0.5f, printer, [&](int64_t, int64_t) { ++progressCalls; }, 4);
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(printer.computed(), 0);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(Paths::exists(FeaturePrintCache::folderPath()));
}

TEST(SimilarPhotoGrouping, ReportsProgressEveryTwentyFifthPictureAndAtTheEnd)
{
    // 60 pictures report at 25, 50 and the final 60; 50 reports 25 and 50 only, the final count
    // not repeated; 3 reports just the end.
    for (const auto& [count, expected] : std::vector<std::pair<int, std::multiset<int64_t>>>{{60, {25, 50, 60}}, {50, {25, 50}}, {3, {3}}}) {
        FakeFeaturePrinter printer;
        std::vector<SimilarPhoto> photos;
        for (int i = 0; i < count; ++i) photos.push_back(photo("p" + std::to_string(i)));
        // The mutex keeps seen consistent if the callback is called from more than one thread, and
        // the multiset would reveal any report made twice.
        std::mutex lock;
        std::multiset<int64_t> seen;
        SimilarPhotosService::groupBySimilarity(photos, 0.5f, printer, [&](int64_t done, int64_t total) {
            std::lock_guard guard(lock);
            EXPECT_EQ(total, count);
            seen.insert(done);
        }, 4);
        EXPECT_EQ(seen, expected) << count;
    }
}

TEST(SimilarPhotoGrouping, BestFirstByPixelsThenSizeThenNewerThenWalkOrder)
{
    std::vector<SimilarPhoto> photos = {photo("8mp-big", 8'000'000, 9'000'000), photo("unknown", 0, 99'000'000),
                                        photo("12mp-small", 12'000'000, 1'000'000), photo("8mp-old", 8'000'000, 9'500'000, 100),
                                        photo("8mp-new", 8'000'000, 9'500'000, 200), photo("8mp-new-twin", 8'000'000, 9'500'000, 200)};
    // Order: more pixels first, so 12mp-small leads despite its size; among 8 MP the 9.5 MB files
    // beat 8mp-big; equal sizes fall to the newer date, 200 before 100; the exact twins keep walk
    // order; an unknown pixel count goes last even at 99 MB.
    SimilarPhotosService::orderBestFirst(photos);
    std::vector<std::string> order;
    for (const SimilarPhoto& p : photos) order.push_back(p.name);
    EXPECT_EQ(order, (std::vector<std::string>{"12mp-small", "8mp-new", "8mp-new-twin", "8mp-old", "8mp-big", "unknown"}));

    // wastedSpace sums every photo after the first, here 20 + 30 = 50, without reordering the
    // group; an empty group wastes 0.
    const SimilarPhotoGroup group{QUuid::createUuid(), {photo("a", 0, 10), photo("b", 0, 20), photo("c", 0, 30)}};
    EXPECT_EQ(group.wastedSpace(), 50u);
    EXPECT_EQ(SimilarPhotoGroup{}.wastedSpace(), 0u);
}

TEST(SimilarPhotoRecords, ResolutionLabelAndSensitivities)
{
    // Zero and below give an empty label; under a million it is whole thousands, truncated
    // (999,999 gives 999K); from a million on it is whole megapixels, truncated (12,345,678 gives
    // 12 MP).
    const std::pair<int64_t, QString> labels[] = {{0, ""}, {-5, ""}, {500, "0K px"}, {999'999, "999K px"}, {1'000'000, "1 MP"},
                                                  {12'345'678, "12 MP"}};
    for (const auto& [pixels, label] : labels) EXPECT_EQ(photo("x", pixels).resolutionLabel(), label) << pixels;

    using S = SimilarPhotosService::Sensitivity;
    // Each sensitivity has a stored name and a threshold; the name lookup is case sensitive, so
    // "similar" matches nothing.
    const std::tuple<S, QString, float> table[] = {{S::strict, "Near-identical", 0.18f}, {S::balanced, "Similar", 0.32f},
                                                   {S::loose, "Loosely similar", 0.5f}};
    for (const auto& [s, raw, t] : table) {
        EXPECT_EQ(SimilarPhotosService::rawValue(s), raw);
        EXPECT_EQ(SimilarPhotosService::sensitivityFromRawValue(raw), s);
        EXPECT_EQ(SimilarPhotosService::threshold(s), t);
    }
    EXPECT_FALSE(SimilarPhotosService::sensitivityFromRawValue("similar"));
}

namespace {
class SimilarPhotoScan : public ::testing::Test {
protected:
    // Each test gets its own scratch Pictures folder, a quarantine store under the test home, and
    // a service sharing the fake printer so the test can read its counters.
    void SetUp() override
    {
        root = TestEnvironment::scratch("Pictures");
        store = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
        printer = std::make_shared<FakeFeaturePrinter>();
        service = std::make_unique<SimilarPhotosService>(*store, printer, 3);
        // Records the scan text on every change signal, skipping a repeat of the last entry, so
        // texts holds the distinct steps in order.
        QObject::connect(service.get(), &SimilarPhotosService::changed, [this] {
            if (texts.empty() || texts.back() != service->scanProgress()) texts.push_back(service->scanProgress());
        });
    }
    void scanAndWait(float threshold = 0.32f)
    {
        // Scans only root at the given threshold and blocks until the background work ends.
        service->scan(threshold, std::vector<std::string>{root});
        ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));
    }
    // Three look-alikes (a1 best by size), a pair, and a loner.
    void threeGroupsOfPictures()
    {
        // Sizes fall from a1 to c so the best of each group is fixed by size; every cross-group
        // pair is set far apart at 0.9.
        make(root, "a1.jpg", 300000);
        make(root, "a2.jpg", 200000);
        make(root, "a3.jpg", 100000);
        make(root, "b1.jpg", 90000);
        make(root, "b2.jpg", 80000);
        make(root, "c.jpg", 70000);
        for (const char* x : {"a2.jpg", "a3.jpg"}) printer->setDistance("a1.jpg", x, 0.1f);
        printer->setDistance("a2.jpg", "a3.jpg", 0.1f);
        printer->setDistance("b1.jpg", "b2.jpg", 0.1f);
        for (const char* a : {"a1.jpg", "a2.jpg", "a3.jpg"})
            for (const char* b : {"b1.jpg", "b2.jpg", "c.jpg"}) printer->setDistance(a, b, 0.9f);
        printer->setDistance("b1.jpg", "c.jpg", 0.9f);
        printer->setDistance("b2.jpg", "c.jpg", 0.9f);
    }
    std::string path(const char* name) const { return Paths::join(root, name); }

    std::string root;
    std::unique_ptr<QuarantineService> store;
    std::shared_ptr<FakeFeaturePrinter> printer;
    std::unique_ptr<SimilarPhotosService> service;
    std::vector<QString> texts;
};
}  // namespace

TEST_F(SimilarPhotoScan, PublishesGroupsLargestWasteFirstAndReusesTheCacheNextTime)
{
    threeGroupsOfPictures();
    service->scan(0.32f, std::vector<std::string>{root});
    // isScanning is already true when scan returns, and the activity stays registered under the
    // module's name until the work ends.
    EXPECT_TRUE(service->isScanning());
    EXPECT_TRUE(ActivityTracker::shared().isActive("Similar Photos"));
    service->scan(0.32f, std::vector<std::string>{"/elsewhere"});  // ignored while one runs
    ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));

    // Group A wastes 200000 + 100000 = 300000 bytes and group B 80000, so A comes first and the
    // total is 380000.
    EXPECT_EQ(groupNames(service->groups()), (std::vector<std::vector<std::string>>{{"a1.jpg", "a2.jpg", "a3.jpg"}, {"b1.jpg", "b2.jpg"}}));
    EXPECT_EQ(service->totalWasted(), 300000u + 80000u);
    EXPECT_EQ(service->lastScanAnalyzed(), 6);
    EXPECT_EQ(service->lastScanReused(), 0);
    EXPECT_FALSE(ActivityTracker::shared().isActive("Similar Photos"));
    // The texts go: finding, the count to analyse, then a single progress report, since six
    // pictures never reach the 25-picture step and only the final 6/6 is reported; an empty text
    // marks the end.
    EXPECT_EQ(texts.front(), "Finding images…");
    EXPECT_EQ(texts[1], "Analyzing 6 images with Vision…");
    EXPECT_EQ(texts[2], "Analyzing images… 6/6");
    EXPECT_EQ(texts.back(), "");

    // The second scan reuses all six cached prints, so the printer's count stays at the six
    // computed the first time.
    scanAndWait();
    EXPECT_EQ(service->lastScanReused(), 6);
    EXPECT_EQ(printer->computed(), 6);
    EXPECT_EQ(service->groups().size(), 2u);
}

TEST_F(SimilarPhotoScan, OnePictureShowsTheCountAndGroupsNothing)
{
    make(root, "only.jpg");
    printer->addPicture("only.jpg");
    scanAndWait();
    EXPECT_TRUE(service->groups().empty());
    EXPECT_EQ(service->totalWasted(), 0u);
    EXPECT_EQ(service->lastScanAnalyzed(), 1);
    // One picture still shows its count but computes no print.
    EXPECT_EQ(printer->computed(), 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Analyzing 1 images with Vision…"), texts.end());
}

TEST_F(SimilarPhotoScan, RemovalHandsOverOnlyCopiesAndKeepsWhatDidNotMove)
{
    threeGroupsOfPictures();
    scanAndWait();
    // The id is kept to check that the group survives the removal under the same id.
    const QUuid groupA = service->groups()[0].id;
    // a3 vanishes after the scan: the quarantine cannot move it.
    ASSERT_EQ(::unlink(path("a3.jpg").c_str()), 0);
    // Of the five paths only a2 is a movable copy: a1 leads its group, c and the last path belong
    // to no group, and a3 is gone.
    auto removal = service->deleteSelected({path("a1.jpg"), path("a2.jpg"), path("a3.jpg"), path("c.jpg"), "/not/in/a/group.jpg"});
    ASSERT_TRUE(waitUntil([&] { return removal.isFinished(); }));

    EXPECT_TRUE(Paths::exists(path("a1.jpg")));  // the best photo was never handed over
    EXPECT_TRUE(Paths::exists(path("c.jpg")));   // nor a photo in no group
    EXPECT_FALSE(Paths::exists(path("a2.jpg")));
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->items()[0].categoryName, "Similar Photos");
    // a3 stayed in its group and in the total; the group kept its id.
    EXPECT_EQ(groupNames(service->groups()), (std::vector<std::vector<std::string>>{{"a1.jpg", "a3.jpg"}, {"b1.jpg", "b2.jpg"}}));
    EXPECT_EQ(service->groups()[0].id, groupA);
    // Group A is now a1 and a3, wasting 100000 bytes, plus B's 80000.
    EXPECT_EQ(service->totalWasted(), 100000u + 80000u);
    // Only a3 counts as not moved; the paths never handed over are not failures.
    EXPECT_EQ(service->removalNotice(), QString("1 photos could not be moved to Quarantine"));

    // The next removal starts without a notice; moving the last copy drops the group.
    removal = service->deleteSelected({path("b2.jpg")});
    // Starting a removal clears the notice at once, before the work finishes.
    EXPECT_FALSE(service->removalNotice());
    ASSERT_TRUE(waitUntil([&] { return removal.isFinished(); }));
    // B is left with only b1, a group of one, so it is dropped.
    EXPECT_EQ(groupNames(service->groups()), (std::vector<std::vector<std::string>>{{"a1.jpg", "a3.jpg"}}));
    EXPECT_FALSE(service->removalNotice());

    const size_t before = store->items().size();
    // An empty selection finishes at once without touching the store.
    removal = service->deleteSelected({});
    EXPECT_TRUE(removal.isFinished());
    EXPECT_EQ(store->items().size(), before);
}

TEST_F(SimilarPhotoScan, AFolderSwappedForALinkIsNeitherReadNorRemovedFrom)
{
    for (const char* folder : {"/trip", "/later", ""})
        for (const char* n : {"1.jpg", "2.jpg"}) make(root + folder, std::string(folder[0] ? folder + 1 : "top") + n);
    // Each pair is close at 0.1 and every cross pair is far at 0.9, so without the swap three
    // separate groups would form.
    printer->setDistance("trip1.jpg", "trip2.jpg", 0.1f);
    printer->setDistance("later1.jpg", "later2.jpg", 0.1f);
    printer->setDistance("top1.jpg", "top2.jpg", 0.1f);
    for (const char* a : {"trip1.jpg", "trip2.jpg", "top1.jpg", "top2.jpg"})
        for (const char* b : {"later1.jpg", "later2.jpg"}) printer->setDistance(a, b, 0.9f);
    for (const char* a : {"trip1.jpg", "trip2.jpg"})
        for (const char* b : {"top1.jpg", "top2.jpg"}) printer->setDistance(a, b, 0.9f);

    LinkSwap duringWalk(root + "/trip");
    // armForWalk makes the swap happen while the scan walks, and swapped confirms it did; the trip
    // pair is then missing from the groups.
    duringWalk.armForWalk();
    scanAndWait();
    ASSERT_TRUE(duringWalk.swapped());
    std::vector<std::vector<std::string>> groups = groupNames(service->groups());
    // Sorting names within and between groups removes any dependence on how equal-sized photos and
    // equal-waste groups are ordered.
    for (auto& g : groups) std::sort(g.begin(), g.end());
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"later1.jpg", "later2.jpg"}, {"top1.jpg", "top2.jpg"}}));
    EXPECT_TRUE(duringWalk.sentinelUntouched());

    // Listed, then its folder swapped before the removal: nothing moves.
    std::string copy;
    for (const SimilarPhotoGroup& g : service->groups())
        if (g.photos[0].name.starts_with("later")) copy = g.photos[1].path;
    LinkSwap beforeRemoval(root + "/later");
    beforeRemoval.swapNow();
    auto removal = service->deleteSelected({copy});
    ASSERT_TRUE(waitUntil([&] { return removal.isFinished(); }));
    EXPECT_EQ(service->removalNotice(), QString("1 photos could not be moved to Quarantine"));
    EXPECT_TRUE(store->items().empty());
    EXPECT_TRUE(beforeRemoval.sentinelUntouched());
    // The photo still sits in the folder moved aside under the .moved-away name, so nothing was
    // taken out of it.
    EXPECT_TRUE(Paths::exists(root + "/later.moved-away/" + Paths::lastComponent(copy)));
}
