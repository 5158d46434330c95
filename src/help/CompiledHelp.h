#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct chmFile;

// Reads pages out of the help file in the run directory through chmlib.
// chmlib only ever parses bytes whose digest matched the carried file's: the
// file is read whole and hashed, and the verified bytes (not the file, which
// may change after the check) are handed to chmlib through a sealed memory
// file. Since verified bytes are always the carried bytes, that snapshot is
// made once and kept.
class CompiledHelp final {
public:
    enum class Status { Ok, Missing, Damaged, Unreadable };

    CompiledHelp() = default;
    ~CompiledHelp();
    CompiledHelp(const CompiledHelp &) = delete;
    CompiledHelp &operator=(const CompiledHelp &) = delete;

    // Checks the file at helpFilePath; pages can be read after Ok.
    Status open(const QString &helpFilePath);

    // A file of the opened help file, by its name from the root ("/参考值.htm");
    // nothing when it is not there or nothing was opened.
    std::optional<QByteArray> read(const QString &page) const;

private:
    bool openSnapshot(const QByteArray &bytes);

    chmFile *m_chm = nullptr;
    int m_memoryFile = -1;
    bool m_verified = false;
};
