/*
 * Holds a walk at its clock reads under test control, keeps a hand-made volume table, and writes
 * or reads back small trees and helper output.
 */
#include "support/ScanFixtures.h"

#include "support/TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <thread>

double GateClock::monotonicSeconds() const
{
    // Each read counts itself as waiting and wakes waitHeld() before blocking. An allowed_ of -1
    // is never decremented, so open() stays open. The first read ever returns 1.0, the next 2.0;
    // after allow(2), two reads pass and the third waits.
    std::unique_lock lock(mutex_);
    // Counted, not flagged: with several walk threads, one let through must not hide another still held.
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return allowed_ != 0; });
    --waiting_;
    if (allowed_ > 0) --allowed_;
    return seconds_ += 1.0;
}

void GateClock::allow(int reads)
{
    std::lock_guard lock(mutex_);
    // Sets the count rather than adding to it, so reads left over from an earlier allow() are
    // dropped.
    allowed_ = reads;
    changed_.notify_all();
}

bool GateClock::waitHeld() const
{
    std::unique_lock lock(mutex_);
    // True once some thread waits with no reads left; false after kHangMs milliseconds without
    // that.
    return changed_.wait_for(lock, std::chrono::milliseconds(TestEnvironment::kHangMs), [this] { return waiting_ > 0 && allowed_ == 0; });
}

void FixtureVolumes::put(const std::string& mountPoint, const char* name, uint64_t total, uint64_t free)
{
    Facts f;
    f.name = QString::fromUtf8(name);
    f.totalCapacity = total;
    f.availableCapacity = free;
    f.formatDescription = QStringLiteral("ext4");
    // A mount point already listed keeps its place and only its facts change.
    for (Volume& v : list)
        if (v.mountPoint == mountPoint) {
            v.facts = f;
            return;
        }
    list.push_back({mountPoint, f});
}

void FixtureVolumes::remove(const std::string& mountPoint)
{
    std::erase_if(list, [&](const Volume& v) { return v.mountPoint == mountPoint; });
}

std::optional<std::vector<VolumeSource::Mount>> FixtureVolumes::mounts() const
{
    std::vector<Mount> table;
    // Device names follow list position: the first volume is /dev/sda, the second /dev/sdb, so
    // removing a volume renames the ones after it.
    for (size_t i = 0; i < list.size(); ++i)
        table.push_back({"/dev/sd" + std::string(1, char('a' + i)), list[i].mountPoint, "ext4"});
    return table;
}

std::optional<VolumeSource::Facts> FixtureVolumes::facts(const std::string& path) const
{
    for (const Volume& v : list)
        if (v.mountPoint == path) return v.facts;
    return std::nullopt;
}

std::string makeTree(const std::string& root, const std::vector<std::pair<std::string, size_t>>& files)
{
    for (const auto& [relative, size] : files) TestEnvironment::writeFile(root + "/" + relative, std::string(size, 'x'));
    return root;
}

std::string helperLine(const std::string& path, uint64_t size, bool isDir, const std::string& parentPath)
{
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    return "{\"path\":\"" + path + "\",\"name\":\"" + name + "\",\"size\":" + std::to_string(size) +
           ",\"isDir\":" + (isDir ? "true" : "false") + ",\"parentPath\":\"" + parentPath + "\"}";
}

namespace {
void dumpInto(const FileNode& node, std::string& out)
{
    // Depth first: each child is written before its own children, then its next sibling.
    for (FileNode c : node.children()) {
        out += c.path();
        if (c.isDirectory()) out += "/";
        out += " " + std::to_string(c.size()) + "\n";
        dumpInto(c, out);
    }
}
}  // namespace

std::string dump(const FileNode& node)
{
    std::string out;
    dumpInto(node, out);
    return out;
}

FileNode childNamed(const FileNode& folder, std::string_view name)
{
    for (FileNode c : folder.children())
        if (c.name() == name) return c;
    return {};
}
