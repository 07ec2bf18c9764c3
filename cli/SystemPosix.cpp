// File and stream calls on POSIX systems.
#include "System.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The signals whose default action ends the program and that a handler
// may catch (SIGKILL and SIGSTOP cannot be): each must remove the
// temporary file first.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF
#ifdef SIGPOLL
                                  , SIGPOLL
#endif
};

// The temporary file there is (one at a time), removed if a signal ends
// the program before it replaced its target. Its name is copied here: the
// handler may run on another thread while the file's owner lets it go.
char unfinishedPath[PATH_MAX];
// Raised only while unfinishedPath holds a whole name. The handler takes it down with an exchange,
// so of several signals arriving together one does the unlink.
std::atomic<bool> unfinished{false};

extern "C" void RemoveUnfinishedAndEnd(int sig) {
    if (unfinished.exchange(false)) unlink(unfinishedPath);
    raise(sig);  // the handler was reset: the signal's own end, and its status
}

// The flag goes down before the copy and up after it, so a handler that starts during the copy
// finds nothing to unlink. A path that does not fit with its final NUL is not recorded.
void Unfinished(const std::string& path) {
    unfinished.store(false);
    if (path.size() >= sizeof unfinishedPath) return;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    unfinished.store(true);
}

void RemoveUnfinishedOnSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : kEndingSignals) {
        struct sigaction old = {};
        // An ignored signal stays so (nohup).
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = RemoveUnfinishedAndEnd;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(sig, &sa, nullptr);
    }
}

// Called once the temporary name has been renamed or unlinked. A signal just before this makes the
// handler unlink a name that is already gone, which merely fails.
void Finished() { unfinished.store(false); }

// Holds those signals off while a temporary file is made and named.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kEndingSignals) sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// The access ACL, where the file system keeps one, goes with the mode: set
// after it, as it holds the mode's bits too. None, or none to be had here,
// is no fault.
bool CopyAcl(int from, int to) {
    static const char kAcl[] = "system.posix_acl_access";
    if (from < 0) return true;
    char acl[4096];
    const ssize_t n = fgetxattr(from, kAcl, acl, sizeof acl);
    if (n < 0) return errno == ENODATA || errno == ENOTSUP || errno == ERANGE;
    return fsetxattr(to, kAcl, acl, static_cast<size_t>(n), 0) == 0 || errno == ENOTSUP;
}

}  // namespace

FileId IdOf(int fd) {
    FileId id;
    struct stat st;
    if (fstat(fd, &st) != 0) return id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.regular = S_ISREG(st.st_mode);
    id.known = true;
    return id;
}

bool SameFile(const FileId& a, const FileId& b) {
    // An inode number is unique only within its device, so both must match. An id that fstat could
    // not fill equals nothing.
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

void PrepareStdio() {
    // Read-only for the outputs and write-only for the input, so using a
    // stream that was closed still fails (EBADF) instead of going nowhere.
    const int flags[3] = {O_WRONLY, O_RDONLY, O_RDONLY};
    // Goes upwards because open returns the lowest free number: with 0 open and 1 closed, it
    // returns 1, the slot to fill.
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int got = open("/dev/null", flags[fd]);
            if (got != fd && got >= 0) close(got);
        }
    }
}

int OpenForReading(const std::string& path) {
    int fd;
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenToReplace(const std::string& path) {
    int fd;
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    // Only the open must not wait. With the flag cleared, later reads block as usual.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenForWriting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }

bool CloseFile(int fd) { return close(fd) == 0; }

int PathKind(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? 1 : 2;
}

long ReadAt(int fd, char* buffer, size_t n, int64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, buffer + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long ReadSome(int fd, char* buffer, size_t n) {
    for (;;) {
        const ssize_t got = read(fd, buffer, n);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

bool ReadyToRead(int fd, int waitMs) {
    struct pollfd p = {fd, POLLIN, 0};
    // A timeout (0), an error (-1) and a hangup with no data left (no POLLIN) all count as not
    // ready.
    return poll(&p, 1, waitMs) == 1 && (p.revents & POLLIN) != 0;
}

int64_t Offset(int fd) { return static_cast<int64_t>(lseek(fd, 0, SEEK_CUR)); }
int64_t FileSize(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}
bool SeekTo(int fd, int64_t offset) { return lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset; }

bool WriteAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, bytes, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take less than asked: if 4 of 10 bytes go out, the next turn writes the
        // other 6.
        bytes += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

unsigned AvailableCpus() {
#ifdef __linux__
    cpu_set_t set;
    // The affinity mask counts the processors this process may run on, which can be fewer than the
    // machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

TempFile::~TempFile() {
    // A descriptor still held means the file was made but not committed. Commit and a failed
    // Create reset it to -1, so a replaced target is left alone here.
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
        Finished();
    }
}

bool TempFile::Create(const std::string& target, int modeFrom) {
    target_ = target;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A name as long as the folder allows leaves no room for ours around
    // it: the name is shortened, at a UTF-8 character's start.
    const std::string suffix = ".lunora-XXXXXX";
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t room = (longest > 0 ? static_cast<size_t>(longest) : NAME_MAX) - 1 - suffix.size();
    if (base.size() > room) {
        size_t keep = room;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
        base.resize(keep);
    }
    path_ = (folder == "." ? "" : folder) + "." + base + suffix;
    RemoveUnfinishedOnSignals();
    {
        const SignalsHeld held;
        fd_ = mkstemp(&path_[0]);
        if (fd_ < 0) return false;
        Unfinished(path_);
    }
    mode_t mode;
    struct stat st;
    if (modeFrom >= 0 && fstat(modeFrom, &st) == 0) {
        mode = st.st_mode & 07777;
        // Keep the owner where we may (as root); otherwise the file is ours.
        if (fchown(fd_, st.st_uid, st.st_gid) != 0) mode &= 0777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd_, mode) != 0 || !CopyAcl(modeFrom, fd_)) {
        const int e = errno;
        close(fd_);
        unlink(path_.c_str());
        Finished();
        fd_ = -1;
        errno = e;
        return false;
    }
    return true;
}

bool TempFile::Commit() {
    int e = 0;
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete contents. The first error is the one kept, and the descriptor is closed either
    // way.
    if (fsync(fd_) != 0) e = errno;
    if (close(fd_) != 0 && e == 0) e = errno;
    fd_ = -1;
    if (e == 0 && rename(path_.c_str(), target_.c_str()) != 0) e = errno;
    if (e != 0) unlink(path_.c_str());
    Finished();
    errno = e;
    return e == 0;
}

std::string ResolvedPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
}
