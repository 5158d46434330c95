#pragma once

#include <sqlite3.h>

// Makes every file write fail with SQLITE_FULL once armed, as a full disk
// does. While it lives it is SQLite's default file layer, so it must exist
// before the database is opened; files keep their own methods otherwise.
// Connections opened under it may outlive it.
class FailingWritesVfs {
public:
    FailingWritesVfs()
    {
        State &s = state();
        if (!s.real) {
            s.real = sqlite3_vfs_find(nullptr);
            s.vfs = *s.real;
            s.vfs.zName = "failing-writes-fixture";
            s.vfs.pNext = nullptr;
            s.vfs.xOpen = open;
        }
        s.armed = false;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~FailingWritesVfs()
    {
        State &s = state();
        s.armed = false;
        sqlite3_vfs_register(s.real, 1);
    }
    FailingWritesVfs(const FailingWritesVfs &) = delete;
    FailingWritesVfs &operator=(const FailingWritesVfs &) = delete;

    // From now on, every write fails.
    void arm() { state().armed = true; }
    void disarm() { state().armed = false; }
    int failedWrites() const { return state().failed; }

private:
    struct State {
        sqlite3_vfs *real = nullptr;
        sqlite3_vfs vfs{};
        const sqlite3_io_methods *realMethods = nullptr;
        sqlite3_io_methods methods{};
        bool armed = false;
        int failed = 0;
    };
    static State &state()
    {
        static State s; // outlives every connection that may still use it
        return s;
    }
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        State &s = state();
        const int rc = s.real->xOpen(s.real, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods) {
            if (!s.realMethods) {
                s.realMethods = file->pMethods;
                s.methods = *file->pMethods;
                s.methods.xWrite = write;
            }
            if (file->pMethods == s.realMethods)
                file->pMethods = &s.methods;
        }
        return rc;
    }
    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        State &s = state();
        if (s.armed) {
            ++s.failed;
            return SQLITE_FULL;
        }
        return s.realMethods->xWrite(file, data, amount, offset);
    }
};
