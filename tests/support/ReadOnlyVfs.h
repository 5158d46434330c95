#pragma once

#include <sqlite3.h>

#include <sys/stat.h>

// Lets SQLite meet a database the way an ordinary user meets a read-only file
// or a folder that takes no new files, also when the tests run as root, whom
// file modes do not stop. While it lives it is SQLite's default file layer:
// it opens database files read-only (File), or answers that folders cannot be
// written and refuses to make journals in them (Folder); everything else goes
// to the real layer. Connections opened under it may outlive it.
class ReadOnlyVfs {
public:
    enum class Refuses { File, Folder };

    explicit ReadOnlyVfs(Refuses what)
    {
        State &s = state();
        if (!s.real) {
            s.real = sqlite3_vfs_find(nullptr);
            s.vfs = *s.real;
            s.vfs.zName = "read-only-fixture";
            s.vfs.pNext = nullptr;
            s.vfs.xOpen = open;
            s.vfs.xAccess = access;
        }
        s.what = what;
        s.active = true;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~ReadOnlyVfs()
    {
        State &s = state();
        s.active = false;
        sqlite3_vfs_register(s.real, 1);
    }
    ReadOnlyVfs(const ReadOnlyVfs &) = delete;
    ReadOnlyVfs &operator=(const ReadOnlyVfs &) = delete;

private:
    struct State {
        sqlite3_vfs *real = nullptr;
        sqlite3_vfs vfs{};
        Refuses what = Refuses::File;
        bool active = false;
    };
    static State &state()
    {
        static State s; // outlives every connection that may still use it
        return s;
    }
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        const State &s = state();
        if (s.active && s.what == Refuses::File && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        if (s.active && s.what == Refuses::Folder && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)))
            return SQLITE_CANTOPEN;
        return s.real->xOpen(s.real, name, file, flags, outFlags);
    }
    static int access(sqlite3_vfs *, const char *name, int flags, int *result)
    {
        const State &s = state();
        struct stat st {};
        if (s.active && s.what == Refuses::Folder && flags == SQLITE_ACCESS_READWRITE && ::stat(name, &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            *result = 0;
            return SQLITE_OK;
        }
        return s.real->xAccess(s.real, name, flags, result);
    }
};
