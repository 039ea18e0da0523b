#include "scan/PrivilegedScanner.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/NumberText.h"
#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/AdminRunner.h"
#include "scan/AdminHelperScript.h"

#include <QMetaObject>
#include <QThreadPool>
#include <algorithm>
#include <unordered_map>

namespace {
const QString kScriptFailedText = QStringLiteral("Admin scan failed: ");
const QString kAlreadyRunningText = QStringLiteral("Admin scan is already running.");
const QString kCompileFailedText = QStringLiteral("Failed to compile the scanner helper.");
const QString kCancelledText = QStringLiteral("Admin scan was cancelled.");
const QString kUserCancelledText = QStringLiteral("Administrator authentication was cancelled.");

std::string_view withoutTrailingSlash(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The parse's path-to-node map, over the tree itself: folders through the tree's own path map,
// the existing tree's files through a per-folder name table built the first time a line needs it.
// Nodes created by this parse are found only when they are folders, as the map holds no new files.
class NodeMap {
public:
    NodeMap(FileNode root, const std::string& rootPath)
        : root_(std::move(root)),
          rootPaths_{rootPath, std::string(withoutTrailingSlash(rootPath)), root_.path()},
          firstNew_(FileTree::Index(root_.tree().nodeCount()))
    {
    }

    std::optional<FileNode> find(const std::string& path)
    {
        if (isRoot(path)) return root_;
        if (auto folder = findFolder(path)) return folder;
        if (path == "/" || path.empty()) return std::nullopt;
        const auto parent = findFolder(Paths::parentPath(path));
        if (!parent || parent->index() >= firstNew_) return std::nullopt;
        const auto& files = filesOf(*parent);
        const auto it = files.find(Paths::lastComponent(path));
        if (it == files.end()) return std::nullopt;
        return root_.tree().handle(it->second);
    }

private:
    // The root answers to the path scanned, to it without a trailing "/" (as the helper writes its
    // entries' parent paths) and to its own path.
    bool isRoot(const std::string& path) const
    {
        return std::find(std::begin(rootPaths_), std::end(rootPaths_), path) != std::end(rootPaths_);
    }

    std::optional<FileNode> findFolder(const std::string& path)
    {
        if (isRoot(path)) return root_;
        FileTree& tree = root_.tree();
        auto lock = tree.readLock();  // a stopped walk may still be finishing its last batch
        auto folder = tree.folderAtPath(path);
        if (!folder || folder->index() >= firstNew_ || isBelowRoot(folder->index())) return folder;
        return std::nullopt;  // a node of the arena that the given tree does not reach
    }

    bool isBelowRoot(FileTree::Index i) const
    {
        const FileTree& tree = root_.tree();
        for (; i != FileTree::kNone; i = tree.node(i).parent)
            if (i == root_.index()) return true;
        return false;
    }

    const std::unordered_map<std::string, FileTree::Index>& filesOf(const FileNode& folder)
    {
        auto [it, added] = files_.try_emplace(folder.index());
        if (added) {
            auto lock = folder.readLock();
            for (FileNode child : folder.children())
                if (!child.isDirectory() && child.index() < firstNew_) it->second.emplace(child.name(), child.index());
        }
        return it->second;
    }

    FileNode root_;
    std::string rootPaths_[3];
    FileTree::Index firstNew_;
    std::unordered_map<FileTree::Index, std::unordered_map<std::string, FileTree::Index>> files_;
};
}  // namespace

QString PrivilegedScanner::AdminScanError::description() const
{
    switch (kind_) {
    case Kind::scriptFailed: return kScriptFailedText + text_;
    case Kind::alreadyRunning: return kAlreadyRunningText;
    case Kind::compileFailed: return kCompileFailedText;
    case Kind::cancelled: return kCancelledText;
    case Kind::userCancelled: return kUserCancelledText;
    }
    return {};
}

struct PrivilegedScanner::Run {
    std::string path;
    std::optional<FileNode> existingRoot;
    CompletionHandler done;
    double startSeconds = 0;
    std::shared_ptr<ShellRunner::Stopper> stopper = std::make_shared<ShellRunner::Stopper>();
    // Read by the parse on its worker, which may outlive the scanner.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

PrivilegedScanner::PrivilegedScanner(Clock* clock, QObject* parent) : QObject(parent), clock_(clock) {}

PrivilegedScanner::~PrivilegedScanner()
{
    if (run_) {
        run_->cancelled->store(true);
        run_->stopper->stop();
    }
}

void PrivilegedScanner::setHelperLocator(HelperLocator locator) { locator_ = std::move(locator); }

void PrivilegedScanner::setProgress(const char* label)
{
    progress_ = QString::fromLatin1(label);
    emit changed();
}

void PrivilegedScanner::scanAsAdmin(const std::string& path, std::optional<FileNode> existingRoot,
                                    CompletionHandler done)
{
    if (isRunning_) {
        QMetaObject::invokeMethod(this, [done = std::move(done)] {
            if (done) done(Outcome{std::nullopt, AdminScanError::alreadyRunning(), std::nullopt});
        }, Qt::QueuedConnection);
        return;
    }
    Clock& clock = clock_ ? *clock_ : Clock::shared();
    auto run = std::make_shared<Run>();
    run->path = path;
    run->existingRoot = std::move(existingRoot);
    run->done = std::move(done);
    run->startSeconds = clock.monotonicSeconds();
    run_ = run;

    isRunning_ = true;
    isCancelled_.setValue(false);
    filesFound_ = 0;
    setProgress(kPreparingLabel);
    Log::info(Log::scanner(), QString::fromLatin1(kStartedLog).arg(Paths::display(path)));

    // The helper is built with the program; finding it stands where compiling it was.
    setProgress(kCompilingLabel);
    const auto helper = locator_ ? locator_() : AdminHelperLocator::locate();
    if (!helper) {
        // A helper someone else could have replaced is never run, not even with the user's rights.
        Log::error(Log::scanner(), QString::fromLatin1(kUnavailableLog));
        finish(run, Outcome{std::nullopt, AdminScanError::compileFailed(), std::nullopt});
        return;
    }

    setProgress(kRequestingLabel);
    // The runner is picked here, on the main thread; the worker only uses it.
    std::shared_ptr<AdminRunner> runner = AdminRunner::held();
    ShellRunner::dispatch(
        [runner, helperPath = *helper, path, stopper = run->stopper] {
            return ShellRunner::Result::capture([&] { return runner->run(helperPath, {path}, stopper.get()); });
        },
        // Answered in a later turn of the event loop: every run's end comes after scanAsAdmin() returned.
        this, [this, run](const ShellRunner::Result& result) { helperEnded(run, result); });
}

void PrivilegedScanner::helperEnded(const std::shared_ptr<Run>& run, const ShellRunner::Result& result)
{
    // A run that cancel() stopped ends as cancelled, whatever the stopped helper's exit said.
    if (isCancelled_.value()) {
        finish(run, Outcome{std::nullopt, AdminScanError::cancelled(), std::nullopt});
        return;
    }
    if (!result.ok()) {
        if (const ShellRunner::CommandError* e = result.commandError()) {
            if (AdminRunner::isCancellation(e->output)) {
                finish(run, Outcome{std::nullopt, AdminScanError::userCancelled(), std::nullopt});
                return;
            }
            const QString text = QString::fromStdString(e->output);
            Log::error(Log::scanner(), QString::fromLatin1(kFailedLog).arg(text));
            finish(run, Outcome{std::nullopt, AdminScanError::scriptFailed(text), std::nullopt});
            return;
        }
        finish(run, Outcome{std::nullopt, std::nullopt, result.error()->description()});
        return;
    }

    setProgress(kBuildingLabel);
    std::optional<FileNode> target;
    if (run->existingRoot && withoutTrailingSlash(run->existingRoot->path()) == withoutTrailingSlash(run->path))
        target = run->existingRoot;
    // A whole volume's output takes seconds to turn into a tree; the window stays responsive. The
    // tree is changed under its own lock, as a walk changes it, so the screens may read it meanwhile.
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [output = result.output(), path = run->path, target, cancelled = run->cancelled] {
            return parseOutput(output, path, target, [cancelled] { return cancelled->load(); });
        },
        [this, run](std::optional<Parsed> parsed) { parseEnded(run, std::move(parsed)); });
}

void PrivilegedScanner::parseEnded(const std::shared_ptr<Run>& run, std::optional<Parsed> parsed)
{
    if (!parsed || isCancelled_.value()) {
        finish(run, Outcome{std::nullopt, AdminScanError::cancelled(), std::nullopt});
        return;
    }
    filesFound_ = parsed->added;
    const double elapsed = (clock_ ? *clock_ : Clock::shared()).monotonicSeconds() - run->startSeconds;
    Log::info(Log::scanner(), QString::fromLatin1(kCompleteLog).arg(qint64(filesFound_)).arg(NumberText::fixed(elapsed, 1)));
    Log::info(Log::perf(), QString::fromLatin1(kRateLog).arg(qint64(double(filesFound_) / std::max(elapsed, 0.001))));
    finish(run, Outcome{parsed->root, std::nullopt, std::nullopt});
}

void PrivilegedScanner::finish(const std::shared_ptr<Run>& run, Outcome outcome)
{
    isRunning_ = false;
    emit changed();
    // Delivered from the event loop, so the caller of scanAsAdmin() has always returned first.
    QMetaObject::invokeMethod(this, [run, outcome = std::move(outcome)]() mutable {
        if (run->done) run->done(std::move(outcome));
    }, Qt::QueuedConnection);
}

void PrivilegedScanner::cancel()
{
    isCancelled_.setValue(true);
    if (run_) {
        run_->cancelled->store(true);
        run_->stopper->stop();
    }
    Log::notice(Log::scanner(), QString::fromLatin1(kCancelledLog));
}

std::optional<PrivilegedScanner::Parsed> PrivilegedScanner::parseOutput(std::string_view output,
                                                                      const std::string& rootPath,
                                                                      std::optional<FileNode> existingRoot,
                                                                      const std::function<bool()>& isCancelled)
{
    FileNode root = existingRoot ? *existingRoot : [&] {
        const std::string last = Paths::lastComponent(rootPath);
        return FileNode::create(last.empty() ? rootPath : last, rootPath, true, 0);
    }();
    FileTree& tree = root.tree();
    NodeMap map(root, rootPath);
    int64_t added = 0;

    for (std::string_view line : AdminHelperScript::splitLines(output)) {
        if (isCancelled && isCancelled()) return std::nullopt;
        const auto entry = AdminHelperScript::ScanEntry::decode(line);
        if (!entry || map.find(entry->path)) continue;

        if (const auto parent = map.find(entry->parentPath)) {
            FileNode(*parent).addChild(entry->name, entry->path, entry->isDir, entry->size);
        } else {
            // The parent was not listed: a folder is made up for it and hung below its own parent
            // when the map has that; otherwise it stays outside the tree.
            FileNode folder = tree.createNode(Paths::lastComponent(entry->parentPath), entry->parentPath, true, 0);
            folder.addChild(entry->name, entry->path, entry->isDir, entry->size);
            if (auto grandparent = map.find(Paths::parentPath(entry->parentPath))) grandparent->appendChild(folder);
        }
        ++added;
    }

    root.recalculateSize();
    root.sortBySize();
    return Parsed{root, added};
}
