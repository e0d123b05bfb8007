/* Test-only: lets libserialport open pseudo-terminals.
 * libserialport looks the port up in sysfs (ptys have no node there) and asks for the
 * modem lines (ptys have none). Both are answered here by ELF symbol interposition;
 * every other call goes through unchanged. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static int fake_modem_bits = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

ssize_t readlink(const char *path, char *buf, size_t size) {
  static const char prefix[] = "/sys/class/tty/pts/";
  if (path && strncmp(path, prefix, sizeof prefix - 1) == 0) {
    static const char target[] = "../../devices/virtual/tty/pts";
    size_t n = sizeof target - 1 < size ? sizeof target - 1 : size;
    memcpy(buf, target, n);
    return (ssize_t)n;
  }
  return readlinkat(AT_FDCWD, path, buf, size);
}

/* libserialport first lstat()s the sysfs node. Debian 12's build (against an older glibc) calls the
 * old __lxstat ABI entry point; a build against glibc >= 2.33 calls lstat: cover both. */
int lstat(const char *path, struct stat *st) {
  static const char prefix[] = "/sys/class/tty/pts/";
  if (path && strncmp(path, prefix, sizeof prefix - 1) == 0) {
    memset(st, 0, sizeof *st);
    st->st_mode = S_IFLNK | 0777;
    return 0;
  }
  return fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
}
int __lxstat(int ver, const char *path, struct stat *st) { (void)ver; return lstat(path, st); }

static int is_pty_slave(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  unsigned maj = major(st.st_rdev);
  return maj >= 136 && maj <= 143; /* UNIX98 pty slaves */
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  long rc = syscall(SYS_ioctl, fd, request, arg);
  if (rc == -1 && (errno == ENOTTY || errno == EINVAL) && is_pty_slave(fd)) {
    int *bits = (int *)arg;
    switch (request) {
      case TIOCMGET: *bits = fake_modem_bits; return 0;
      case TIOCMSET: fake_modem_bits = *bits; return 0;
      case TIOCMBIS: fake_modem_bits |= *bits; return 0;
      case TIOCMBIC: fake_modem_bits &= ~*bits; return 0;
      default: break;
    }
  }
  return (int)rc;
}
