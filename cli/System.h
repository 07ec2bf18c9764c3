// The few operating-system calls the command line makes on files and
// streams, each as its platform does them (SystemPosix.cpp, SystemWin32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which file an open descriptor is, to tell an input that is also the output.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool regular = false;  // a regular file (not a pipe, terminal or device)
    bool known = false;
};
FileId IdOf(int fd);
bool SameFile(const FileId& a, const FileId& b);

// Binary standard streams; closed ones reopened on the null device so no
// file we open takes their number (writes to a closed output still fail).
void PrepareStdio();

int OpenForReading(const std::string& path);  // -1 with errno set
// For a file to replace: as OpenForReading, but a FIFO does not wait for a
// writer (it is refused, not read).
int OpenToReplace(const std::string& path);
int OpenForWriting(const std::string& path);  // an existing device or pipe; -1 with errno set
bool CloseFile(int fd);                        // false with errno set
// What a path names: 0 nothing, 1 a regular file, 2 something else.
int PathKind(const std::string& path);
// Reads up to `n` bytes; 0 at the end, -1 with errno set on an error.
long ReadSome(int fd, char* buffer, size_t n);
// Reads up to `n` bytes at `offset`, without moving the file's offset
// where the platform can (threads may read one file at once); fewer only
// at the file's end. -1 with errno set on an error.
long ReadAt(int fd, char* buffer, size_t n, int64_t offset);
// More bytes can be read within `waitMs` milliseconds.
bool ReadyToRead(int fd, int waitMs);
// Where a file is read from next (-1 with errno set), and a return there:
// a file is converted from where its reader left it, as a filter would.
int64_t Offset(int fd);
int64_t FileSize(int fd);  // -1 when not known
bool SeekTo(int fd, int64_t offset);
bool WriteAll(int fd, const char* bytes, size_t n);  // false with errno set
unsigned AvailableCpus();

// A temporary file beside `target`, with its mode, that replaces it on
// Commit; removed unless committed.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // `modeFrom`: a descriptor whose file's mode the new file takes, or -1
    // for a new file's usual mode. False with errno set.
    bool Create(const std::string& target, int modeFrom);
    int fd() const { return fd_; }
    // Flushes to disk and renames over the target. False with errno set;
    // the target is then as it was.
    bool Commit();

private:
    int fd_ = -1;
    std::string path_;
    std::string target_;
};

// The file a path names, through symbolic links (the path itself when it
// cannot be resolved).
std::string ResolvedPath(const std::string& path);
