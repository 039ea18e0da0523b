/*
 * Owns one fts handle over a single root, opened by the constructor and closed by the destructor.
 */
#include "foundation/FtsWalk.h"

FtsWalk::FtsWalk(const std::string& root) : root_(root)
{
    // An empty root, or one with an embedded NUL, leaves the walk unopened.
    if (root_.empty() || root_.find('\0') != std::string::npos) return;
    char* roots[] = {root_.data(), nullptr};
    fts_ = ::fts_open(roots, FTS_NOCHDIR | FTS_PHYSICAL | FTS_XDEV, nullptr);
}

FtsWalk::~FtsWalk()
{
    if (fts_) ::fts_close(fts_);
}

FTSENT* FtsWalk::next() { return fts_ ? ::fts_read(fts_) : nullptr; }

void FtsWalk::skip(FTSENT* folder) { ::fts_set(fts_, folder, FTS_SKIP); }
