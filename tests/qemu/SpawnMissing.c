/* Starts a program that does not exist with posix_spawn. The kernel's answer reaches the caller
 * because glibc's posix_spawn shares the parent's memory with the child until its exec
 * (clone with CLONE_VM | CLONE_VFORK), so it returns ENOENT and starts nothing. qemu-user turns
 * that clone into a plain fork: posix_spawn returns 0, and the child ends with status 127. */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern char **environ;

int main(void) {
  pid_t pid = 0;
  char *argv[] = {"/no/such/program", NULL};
  int rc = posix_spawn(&pid, argv[0], NULL, NULL, argv, environ);
  if (rc != 0) {
    printf("posix_spawn refused it: %s\n", strerror(rc));
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  printf("posix_spawn returned 0; the child ended with status %d\n", WEXITSTATUS(status));
  return 1;
}
