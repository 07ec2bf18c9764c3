// File and stream calls on Windows, through the C runtime's descriptors.
#include "System.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Gives the command line its file calls through the C runtime's integer descriptors, turning to
// the Win32 API for file identity, the processor count and the move over an existing file. Files
// are opened in binary mode and PrepareStdio sets the same for stdin and stdout, so bytes pass
// unchanged. For a replacement, TempFile::Create makes a new file beside the target, the caller
// writes to its descriptor, and Commit flushes, closes and moves it into place. The destructor
// deletes a file that is still open.
FileId IdOf(int fd) {
    FileId id;
    BY_HANDLE_FILE_INFORMATION info;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return id;
    id.regular = GetFileType(h) == FILE_TYPE_DISK;
    // Windows has no inode numbers: the volume and the file index say the same.
    if (id.regular && GetFileInformationByHandle(h, &info)) {
        id.device = info.dwVolumeSerialNumber;
        id.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        id.known = true;
    }
    return id;
}

bool SameFile(const FileId& a, const FileId& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// The C runtime would turn \n into \r\n and stop reading at a Ctrl-Z.
void PrepareStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
int OpenToReplace(const std::string& path) { return OpenForReading(path); }

int OpenForWriting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

bool CloseFile(int fd) { return _close(fd) == 0; }

int PathKind(const std::string& path) {
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) return 0;
    return (st.st_mode & _S_IFREG) != 0 ? 1 : 2;
}

// Windows converts on one thread: a seek and reads do. The offset is put
// back where it was.
long ReadAt(int fd, char* buffer, size_t n, int64_t offset) {
    const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
    if (was < 0 || _lseeki64(fd, offset, SEEK_SET) != offset) return -1;
    size_t done = 0;
    while (done < n) {
        const unsigned chunk = n - done > (1u << 30) ? 1u << 30 : static_cast<unsigned>(n - done);
        const int got = _read(fd, buffer + done, chunk);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return _lseeki64(fd, was, SEEK_SET) == was ? static_cast<long>(done) : -1;
}

long ReadSome(int fd, char* buffer, size_t n) {
    // _read returns its count as an int, so one call asks for at most 2^30 bytes. A larger request
    // comes back short, as ReadSome allows.
    const unsigned chunk = n > (1u << 30) ? 1u << 30 : static_cast<unsigned>(n);
    const int got = _read(fd, buffer, chunk);
    // A pipe whose writer has gone reads as its end.
    if (got < 0 && GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return got;
}

// Console and pipe reads return what is there; waiting for more is not needed.
bool ReadyToRead(int, int) { return false; }

int64_t Offset(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }
int64_t FileSize(int fd) {
    struct _stati64 st;
    return _fstati64(fd, &st) == 0 && (st.st_mode & _S_IFREG) != 0 ? st.st_size : -1;
}
bool SeekTo(int fd, int64_t offset) { return _lseeki64(fd, offset, SEEK_SET) == offset; }

bool WriteAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        // The same limit as in ReadSome, but here the loop goes on: 3 GiB takes at least three
        // writes.
        const unsigned chunk = n > (1u << 30) ? 1u << 30 : static_cast<unsigned>(n);
        const int put = _write(fd, bytes, chunk);
        if (put <= 0) return false;
        bytes += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

unsigned AvailableCpus() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

TempFile::~TempFile() {
    if (fd_ >= 0) {
        _close(fd_);
        _unlink(path_.c_str());
    }
}

bool TempFile::Create(const std::string& target, int) {
    target_ = target;
    // _mktemp_s only picks a name and does not create the file, so another process may take it
    // first. _O_EXCL then fails with EEXIST, and the template is rebuilt for another try, because
    // its X's were overwritten.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        path_ = target + ".lunora-XXXXXX";
        if (_mktemp_s(&path_[0], path_.size() + 1) != 0) return false;
        fd_ = _open(path_.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && errno != EEXIST) return false;
    }
    return fd_ >= 0;
}

bool TempFile::Commit() {
    int e = 0;
    if (_commit(fd_) != 0) e = errno;
    if (_close(fd_) != 0 && e == 0) e = errno;
    fd_ = -1;
    // The file is closed before the move, as an open one would block it. MoveFileExA reports
    // through GetLastError and not errno, so a failure of whatever kind becomes EACCES.
    if (e == 0 && !MoveFileExA(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        e = EACCES;
    }
    if (e != 0) {
        _unlink(path_.c_str());
        errno = e;
        return false;
    }
    return true;
}

std::string ResolvedPath(const std::string& path) { return path; }
