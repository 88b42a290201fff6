/* A preloaded library that writes down, for the files below one folder, the system calls
 * that decide what survives a power cut: creations, writes and truncations (with the
 * file's size after them), the flushes of files and folders, renames, links, removals and
 * new folders. The program under test calls nothing of it; the driver marks moments in
 * the trace (flush_trace_mark), the first of which, "begin <folder>", names the folder
 * and lists what is in it, already on the disk; "end" stops the trace.
 *
 * Lines, tab-separated, the path last:
 *   exists  f|d  ino  size  path      what the folder held at the begin mark
 *   create  ino  path                 a new file (open with O_CREAT that made it)
 *   tmpfile ino  folder               a file without a name (O_TMPFILE)
 *   write   ino  size  path           bytes written (size: the file's size after)
 *   sync    ino  path                 fsync/fdatasync of a file
 *   syncdir path                      fsync/fdatasync of a folder
 *   syncall                           sync/syncfs
 *   rename  from  to                  also renameat/renameat2
 *   link    ino  to                   a new name for a file (link/linkat)
 *   unlink  path
 *   mkdir   path
 *   rmdir   path
 *   mark    text
 * The file's number (ino) is the one fstat gives; paths are absolute, without links in
 * their folder part. Writes through stdio are written down when they are handed over
 * (fwrite) and again when what the stream holds is flushed (fflush/fclose). */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
static int traceFd_ = -1;
static char root_[PATH_MAX];
static size_t rootLength_;
static int tracing_; /* from the begin mark on */

#define REAL(name) real_##name
#define DECLARE_REAL(ret, name, ...)                                                                  \
    static ret (*real_##name)(__VA_ARGS__);                                                             \
    static void resolve_##name(void)                                                                  \
    {                                                                                                   \
        if (!real_##name) {                                                                             \
            void *symbol = dlsym(RTLD_NEXT, #name);                                                     \
            memcpy(&real_##name, &symbol, sizeof symbol);                                               \
        }                                                                                               \
    }

DECLARE_REAL(ssize_t, write, int, const void *, size_t)

static void emit(const char *line, size_t length)
{
    resolve_write();
    const int saved = errno;
    while (length > 0) {
        const ssize_t done = real_write(traceFd_, line, length);
        if (done <= 0)
            break;
        line += done;
        length -= (size_t)done;
    }
    errno = saved;
}

static void logLine(const char *format, ...)
{
    char line[3 * PATH_MAX];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if ((size_t)length > sizeof line - 2)
        length = (int)sizeof line - 2;
    line[length++] = '\n';
    pthread_mutex_lock(&lock_);
    emit(line, (size_t)length);
    pthread_mutex_unlock(&lock_);
}

static int below(const char *path)
{
    return tracing_ && strncmp(path, root_, rootLength_) == 0 && (path[rootLength_] == '/' || path[rootLength_] == 0);
}

/* Removes "." and ".." and doubled separators from an absolute path, in place. */
static void normalise(char *path)
{
    char *out = path;
    const char *in = path;
    while (*in) {
        while (*in == '/')
            ++in;
        const char *end = strchrnul(in, '/');
        const size_t length = (size_t)(end - in);
        if (length == 0)
            break;
        if (length == 1 && in[0] == '.') {
        } else if (length == 2 && in[0] == '.' && in[1] == '.') {
            while (out > path && *--out != '/') {
            }
        } else {
            *out++ = '/';
            memmove(out, in, length);
            out += length;
        }
        in = end;
    }
    if (out == path)
        *out++ = '/';
    *out = 0;
}

/* The absolute path of `path` as seen from `dirfd`, its folder part without links;
 * false when it cannot be made. */
static int absolutePath(int dirfd, const char *path, char *out)
{
    char joined[2 * PATH_MAX];
    if (!path)
        return 0;
    if (path[0] == '/') {
        snprintf(joined, sizeof joined, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t length = readlink(link, base, sizeof base - 1);
            if (length <= 0)
                return 0;
            base[length] = 0;
        }
        snprintf(joined, sizeof joined, "%s/%s", base, path);
    }
    normalise(joined);
    char *slash = strrchr(joined, '/');
    char folder[PATH_MAX];
    const char *parent = "";
    if (slash != joined) {
        *slash = 0;
        parent = realpath(joined, folder) ? folder : joined;
    }
    /* A path longer than any the system takes is no path of the program's. */
    const int length = snprintf(out, PATH_MAX, "%s/%s", parent, slash + 1);
    return length > 0 && length < PATH_MAX;
}

/* The path an open descriptor names, and its status; false when it is not below the
 * folder (or the trace is off). */
static int describe(int fd, char *path, struct stat *status)
{
    if (!tracing_ || fd < 0 || fd == traceFd_)
        return 0;
    if (fstat(fd, status) != 0 || !(S_ISREG(status->st_mode) || S_ISDIR(status->st_mode)))
        return 0;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, PATH_MAX - 1);
    if (length <= 0)
        return 0;
    path[length] = 0;
    /* A file without a name (O_TMPFILE, or removed) is written down by its folder. */
    if (path[0] != '/')
        return 0;
    return below(path);
}

static void logWrite(int fd)
{
    char path[PATH_MAX];
    struct stat status;
    if (describe(fd, path, &status) && S_ISREG(status.st_mode))
        logLine("write\t%lu\t%lld\t%s", (unsigned long)status.st_ino, (long long)status.st_size, path);
}

static void logSync(int fd)
{
    char path[PATH_MAX];
    struct stat status;
    if (!describe(fd, path, &status))
        return;
    if (S_ISDIR(status.st_mode))
        logLine("syncdir\t%s", path);
    else
        logLine("sync\t%lu\t%s", (unsigned long)status.st_ino, path);
}

/* An open or creation: `existed` tells whether the name was there before. */
static void logOpen(int fd, int dirfd, const char *name, int flags, int existed)
{
    if (fd < 0 || !tracing_)
        return;
    char path[PATH_MAX];
    struct stat status;
    if (!absolutePath(dirfd, name, path) || fstat(fd, &status) != 0)
        return;
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (below(path))
            logLine("tmpfile\t%lu\t%s", (unsigned long)status.st_ino, path);
        return;
    }
#endif
    if ((flags & O_CREAT) && !existed && S_ISREG(status.st_mode) && below(path))
        logLine("create\t%lu\t%s", (unsigned long)status.st_ino, path);
    if ((flags & O_TRUNC) && existed && S_ISREG(status.st_mode))
        logWrite(fd);
}

static int nameExists(int dirfd, const char *name)
{
    struct stat status;
    return name && fstatat(dirfd, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

static mode_t modeOf(int flags, va_list arguments)
{
    int needsMode = (flags & O_CREAT) != 0;
#ifdef O_TMPFILE
    needsMode = needsMode || (flags & O_TMPFILE) == O_TMPFILE;
#endif
    return needsMode ? (mode_t)va_arg(arguments, int) : 0;
}

#define UNPACK(...) __VA_ARGS__
/* The mode argument of an open that may create: read only when the flags say it is there. */
#define MODE_ARGUMENT                                                                                  \
    va_list arguments;                                                                                  \
    va_start(arguments, flags);                                                                         \
    const mode_t mode = modeOf(flags, arguments);                                                       \
    va_end(arguments);
/* An open of `path` (from the folder `dirfd`) with `flags`, calling the real one with `args`. */
#define OPENING(name, types, params, dirfd, flags, args, preamble)                                     \
    DECLARE_REAL(int, name, UNPACK types)                                                               \
    int name params                                                                                     \
    {                                                                                                   \
        preamble resolve_##name();                                                                      \
        const int existed = tracing_ && nameExists(dirfd, path);                                        \
        const int fd = real_##name args;                                                                \
        logOpen(fd, dirfd, path, flags, existed);                                                       \
        return fd;                                                                                      \
    }
OPENING(openat, (int, const char *, int, ...), (int dirfd, const char *path, int flags, ...), dirfd, flags,
        (dirfd, path, flags, mode), MODE_ARGUMENT)
OPENING(openat64, (int, const char *, int, ...), (int dirfd, const char *path, int flags, ...), dirfd, flags,
        (dirfd, path, flags, mode), MODE_ARGUMENT)
OPENING(open, (const char *, int, ...), (const char *path, int flags, ...), AT_FDCWD, flags, (path, flags, mode),
        MODE_ARGUMENT)
OPENING(open64, (const char *, int, ...), (const char *path, int flags, ...), AT_FDCWD, flags, (path, flags, mode),
        MODE_ARGUMENT)
/* The checked opens fortified code calls. */
OPENING(__open_2, (const char *, int), (const char *path, int flags), AT_FDCWD, flags, (path, flags), )
OPENING(__open64_2, (const char *, int), (const char *path, int flags), AT_FDCWD, flags, (path, flags), )
OPENING(__openat_2, (int, const char *, int), (int dirfd, const char *path, int flags), dirfd, flags,
        (dirfd, path, flags), )
OPENING(__openat64_2, (int, const char *, int), (int dirfd, const char *path, int flags), dirfd, flags,
        (dirfd, path, flags), )
OPENING(creat, (const char *, mode_t), (const char *path, mode_t mode), AT_FDCWD, O_CREAT | O_TRUNC | O_WRONLY,
        (path, mode), )
OPENING(creat64, (const char *, mode_t), (const char *path, mode_t mode), AT_FDCWD, O_CREAT | O_TRUNC | O_WRONLY,
        (path, mode), )

#define FOPEN(name)                                                                                    \
    DECLARE_REAL(FILE *, name, const char *, const char *)                                              \
    FILE *name(const char *path, const char *mode)                                                      \
    {                                                                                                   \
        resolve_##name();                                                                               \
        const int existed = tracing_ && nameExists(AT_FDCWD, path);                                     \
        FILE *file = real_##name(path, mode);                                                           \
        if (file && mode && (mode[0] == 'w' || mode[0] == 'a'))                                         \
            logOpen(fileno(file), AT_FDCWD, path, O_CREAT | (mode[0] == 'w' ? O_TRUNC : 0), existed);   \
        return file;                                                                                    \
    }
FOPEN(fopen)
FOPEN(fopen64)

/* A call on the descriptor `fd` that `log` writes down when `ok` (of its `result`). */
#define ON_DESCRIPTOR(ret, name, types, params, args, ok, log, fd)                                     \
    DECLARE_REAL(ret, name, UNPACK types)                                                               \
    ret name params                                                                                     \
    {                                                                                                   \
        resolve_##name();                                                                               \
        const ret result = real_##name args;                                                            \
        if (ok)                                                                                         \
            log(fd);                                                                                    \
        return result;                                                                                  \
    }
ssize_t write(int fd, const void *buffer, size_t count)
{
    resolve_write();
    const ssize_t result = real_write(fd, buffer, count);
    if (result > 0)
        logWrite(fd);
    return result;
}
ON_DESCRIPTOR(ssize_t, pwrite, (int, const void *, size_t, off_t), (int fd, const void *data, size_t count, off_t at),
              (fd, data, count, at), result > 0, logWrite, fd)
ON_DESCRIPTOR(ssize_t, pwrite64, (int, const void *, size_t, off64_t),
              (int fd, const void *data, size_t count, off64_t at), (fd, data, count, at), result > 0, logWrite, fd)
ON_DESCRIPTOR(ssize_t, writev, (int, const struct iovec *, int), (int fd, const struct iovec *vector, int count),
              (fd, vector, count), result > 0, logWrite, fd)
ON_DESCRIPTOR(ssize_t, pwritev, (int, const struct iovec *, int, off_t),
              (int fd, const struct iovec *vector, int count, off_t at), (fd, vector, count, at), result > 0, logWrite, fd)
ON_DESCRIPTOR(ssize_t, pwritev64, (int, const struct iovec *, int, off64_t),
              (int fd, const struct iovec *vector, int count, off64_t at), (fd, vector, count, at), result > 0,
              logWrite, fd)
ON_DESCRIPTOR(ssize_t, pwritev2, (int, const struct iovec *, int, off_t, int),
              (int fd, const struct iovec *vector, int count, off_t at, int flags), (fd, vector, count, at, flags),
              result > 0, logWrite, fd)
ON_DESCRIPTOR(int, ftruncate, (int, off_t), (int fd, off_t length), (fd, length), result == 0, logWrite, fd)
ON_DESCRIPTOR(int, ftruncate64, (int, off64_t), (int fd, off64_t length), (fd, length), result == 0, logWrite, fd)
ON_DESCRIPTOR(int, fallocate, (int, int, off_t, off_t), (int fd, int mode, off_t at, off_t length),
              (fd, mode, at, length), result == 0, logWrite, fd)
ON_DESCRIPTOR(int, fallocate64, (int, int, off64_t, off64_t), (int fd, int mode, off64_t at, off64_t length),
              (fd, mode, at, length), result == 0, logWrite, fd)
ON_DESCRIPTOR(ssize_t, copy_file_range, (int, off64_t *, int, off64_t *, size_t, unsigned int),
              (int in, off64_t *inAt, int out, off64_t *outAt, size_t length, unsigned int flags),
              (in, inAt, out, outAt, length, flags), result > 0, logWrite, out)
ON_DESCRIPTOR(ssize_t, sendfile, (int, int, off_t *, size_t), (int out, int in, off_t *at, size_t count),
              (out, in, at, count), result > 0, logWrite, out)
ON_DESCRIPTOR(ssize_t, sendfile64, (int, int, off64_t *, size_t), (int out, int in, off64_t *at, size_t count),
              (out, in, at, count), result > 0, logWrite, out)
ON_DESCRIPTOR(int, fsync, (int), (int fd), (fd), result == 0, logSync, fd)
ON_DESCRIPTOR(int, fdatasync, (int), (int fd), (fd), result == 0, logSync, fd)

DECLARE_REAL(void, sync, void)
void sync(void)
{
    resolve_sync();
    real_sync();
    if (tracing_)
        logLine("syncall");
}

DECLARE_REAL(int, syncfs, int)
int syncfs(int fd)
{
    resolve_syncfs();
    const int result = real_syncfs(fd);
    if (result == 0 && tracing_)
        logLine("syncall");
    return result;
}

DECLARE_REAL(size_t, fwrite, const void *, size_t, size_t, FILE *)
size_t fwrite(const void *data, size_t size, size_t count, FILE *file)
{
    resolve_fwrite();
    const size_t done = real_fwrite(data, size, count, file);
    if (done > 0)
        logWrite(fileno(file));
    return done;
}

/* A stream's flush writes what it holds: only then is it a write (a stream read is
 * flushed and closed too). */
DECLARE_REAL(int, fflush, FILE *)
int fflush(FILE *file)
{
    resolve_fflush();
    const int holding = file && __fpending(file) > 0;
    const int result = real_fflush(file);
    if (holding && result == 0)
        logWrite(fileno(file));
    return result;
}

DECLARE_REAL(int, fclose, FILE *)
int fclose(FILE *file)
{
    resolve_fclose();
    resolve_fflush();
    if (file && __fpending(file) > 0 && real_fflush(file) == 0)
        logWrite(fileno(file));
    return real_fclose(file);
}

static void logRename(int fromDir, const char *from, int toDir, const char *to)
{
    char source[PATH_MAX];
    char target[PATH_MAX];
    if (tracing_ && absolutePath(fromDir, from, source) && absolutePath(toDir, to, target)
        && (below(source) || below(target)))
        logLine("rename\t%s\t%s", source, target);
}

DECLARE_REAL(int, rename, const char *, const char *)
int rename(const char *from, const char *to)
{
    resolve_rename();
    const int result = real_rename(from, to);
    if (result == 0)
        logRename(AT_FDCWD, from, AT_FDCWD, to);
    return result;
}

DECLARE_REAL(int, renameat, int, const char *, int, const char *)
int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    resolve_renameat();
    const int result = real_renameat(fromDir, from, toDir, to);
    if (result == 0)
        logRename(fromDir, from, toDir, to);
    return result;
}

DECLARE_REAL(int, renameat2, int, const char *, int, const char *, unsigned int)
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    resolve_renameat2();
    const int result = real_renameat2(fromDir, from, toDir, to, flags);
    if (result == 0)
        logRename(fromDir, from, toDir, to);
    return result;
}

/* A new name `to` for the file it now names (fstat after the link). */
static void logLink(int toDir, const char *to)
{
    char target[PATH_MAX];
    struct stat status;
    if (tracing_ && absolutePath(toDir, to, target) && below(target) && lstat(target, &status) == 0)
        logLine("link\t%lu\t%s", (unsigned long)status.st_ino, target);
}

DECLARE_REAL(int, link, const char *, const char *)
int link(const char *from, const char *to)
{
    resolve_link();
    const int result = real_link(from, to);
    if (result == 0)
        logLink(AT_FDCWD, to);
    return result;
}

DECLARE_REAL(int, linkat, int, const char *, int, const char *, int)
int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    resolve_linkat();
    const int result = real_linkat(fromDir, from, toDir, to, flags);
    if (result == 0)
        logLink(toDir, to);
    return result;
}

static void logPath(const char *what, int dirfd, const char *name)
{
    char path[PATH_MAX];
    if (tracing_ && absolutePath(dirfd, name, path) && below(path))
        logLine("%s\t%s", what, path);
}

/* A removal of `path` (from the folder `dirfd`), written down as `what`: the path is
 * made before, while it is there. */
#define REMOVAL(name, types, params, dirfd, args, what)                                                \
    DECLARE_REAL(int, name, UNPACK types)                                                               \
    int name params                                                                                     \
    {                                                                                                   \
        resolve_##name();                                                                               \
        char resolved[PATH_MAX];                                                                        \
        const int known = tracing_ && absolutePath(dirfd, path, resolved);                              \
        const int result = real_##name args;                                                            \
        if (result == 0 && known && below(resolved))                                                    \
            logLine("%s\t%s", what, resolved);                                                          \
        return result;                                                                                  \
    }
REMOVAL(unlink, (const char *), (const char *path), AT_FDCWD, (path), "unlink")
REMOVAL(unlinkat, (int, const char *, int), (int dirfd, const char *path, int flags), dirfd, (dirfd, path, flags),
        (flags & AT_REMOVEDIR) ? "rmdir" : "unlink")
REMOVAL(rmdir, (const char *), (const char *path), AT_FDCWD, (path), "rmdir")

DECLARE_REAL(int, mkdir, const char *, mode_t)
int mkdir(const char *path, mode_t mode)
{
    resolve_mkdir();
    const int result = real_mkdir(path, mode);
    if (result == 0)
        logPath("mkdir", AT_FDCWD, path);
    return result;
}

DECLARE_REAL(int, mkdirat, int, const char *, mode_t)
int mkdirat(int dirfd, const char *path, mode_t mode)
{
    resolve_mkdirat();
    const int result = real_mkdirat(dirfd, path, mode);
    if (result == 0)
        logPath("mkdir", dirfd, path);
    return result;
}

static int listEntry(const char *path, const struct stat *status, int type, struct FTW *where)
{
    (void)where;
    if (type == FTW_F || type == FTW_D)
        logLine("exists\t%c\t%lu\t%lld\t%s", type == FTW_D ? 'd' : 'f', (unsigned long)status->st_ino,
                (long long)status->st_size, path);
    return 0;
}

/* Called by the driver: "begin <folder>" starts the trace of that folder, which is on the
 * disk as it is; any other text is written down as a mark at this moment. */
__attribute__((visibility("default"))) void flush_trace_mark(const char *text)
{
    if (traceFd_ < 0)
        return;
    if (strncmp(text, "begin ", 6) == 0) {
        if (!realpath(text + 6, root_))
            return;
        rootLength_ = strlen(root_);
        tracing_ = 0;
        nftw(root_, listEntry, 16, FTW_PHYS);
        tracing_ = 1;
    }
    logLine("mark\t%s", text);
    /* What the driver does after its run (removing its folders) is no part of it. */
    if (strcmp(text, "end") == 0)
        tracing_ = 0;
}

__attribute__((constructor)) static void openTrace(void)
{
    const char *file = getenv("FLUSH_TRACE_FILE");
    if (!file || !*file)
        return;
    resolve_open();
    traceFd_ = real_open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    /* Only the driver is traced: the programs it starts are not. */
    unsetenv("FLUSH_TRACE_FILE");
    unsetenv("LD_PRELOAD");
}
