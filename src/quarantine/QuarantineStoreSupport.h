// What the quarantine store's three parts (its operations, its loading and its moves in) share:
// which paths it may record and act on, its own files read whole and written, and the arithmetic
// of its totals. Stateless; any thread.
#pragma once

#include "foundation/AppLifetime.h"
#include "quarantine/QuarantineFileSystem.h"
#include "quarantine/QuarantineHeldFolder.h"
#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QuarantineStoreSupport {
// Log lines of a pair (an item and its info file) kept together.
inline const QString kPutBackText = QStringLiteral("%1 went back to its place");
inline const QString kKeptAloneText = QStringLiteral("%1 stays in the quarantine without %2: it could not go back (%3)");

// A path the store can act on and record: absolute, UTF-8 (the manifest is JSON), naming an entry.
bool isUsablePath(const std::string& path);
// Whether `path` is the store, lies inside it, or is a folder that holds it, by name and, for other
// names of the same folders (links in the parents, bind mounts), by identity.
bool touchesStore(const std::string& path, const std::string& store);
// Makes the store's folder (0700, with its parents) where it is missing; one that was there is made
// private again when it is this user's, since it holds the user's files. Empty, or why it cannot be made.
QString makeStoreFolder(const QuarantineFileSystem& files, const std::string& dir);
// A store file whole, up to the size its writers keep to: 0, or why not (ENOENT when there is none,
// also where the folder is not a folder).
int readWhole(const QuarantineFileSystem& files, const std::string& path, std::string& out);
QString readError(int err);
// Writes the list as the manifest of the store's folder, the one it replaces kept as the previous
// manifest; `written` gets its size. Only into the folder held, while its path still names it.
// Never a manifest its reader would refuse: the journal then keeps what it holds.
QString writeManifest(const QuarantineHeldFolder& folder, const QuarantineItemList& items, uint64_t& written);
// Whether the entry `name` of the store folder is one of the store's own files rather than an item:
// the manifest, the previous manifest, the journal, one of them set aside, a save's temporary.
bool isStoreFile(const std::string& name);
uint64_t addSaturating(uint64_t total, uint64_t size);
int64_t byteCountForText(uint64_t bytes);

// `done`, with the end of the process waiting (AppLifetime) while any copy of it lives: until the
// operation that calls it has run out.
template <class... Args>
std::function<void(Args...)> heldUntilDone(const QString& what, std::function<void(Args...)> done)
{
    return [done = std::move(done), work = AppLifetime::hold(what)](Args... args) { done(std::move(args)...); };
}
}  // namespace QuarantineStoreSupport
