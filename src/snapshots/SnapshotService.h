// Lists and deletes the startup volume's local snapshots. Keeps no state and has no shared
// instance: the scan view model creates one and the snapshots screen receives that one.
#pragma once

class SnapshotService {
public:
    SnapshotService() = default;
};
