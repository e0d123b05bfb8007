/* Test helper: holds an exclusive lock on a file for another process to run into.
 * Usage: oskro_file_lock_holder PATH
 * Prints "locked" once the lock is held, keeps it until its standard input closes,
 * then releases it and exits. Exits with 2 when the lock cannot be taken. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int fd = open(argv[1], O_WRONLY | O_CREAT, 0644);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    printf("busy\n");
    return 2;
  }
  printf("locked\n");
  fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  flock(fd, LOCK_UN);
  close(fd);
  return 0;
}
