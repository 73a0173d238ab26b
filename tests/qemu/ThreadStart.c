/* Starts and joins one thread. It fails when the loader and libc.so.6 come from two glibc
 * builds, as under qemu-user with -L /usr/<triplet> (the cross compiler's own runtime) while
 * the target's libraries, libc among them, come from the distribution's packages: on armhf a
 * SIGSEGV reading address 8 right after glibc's rt_sigaction(33) and rt_sigprocmask, on arm64
 * a thread start that never returns. */
#include <pthread.h>
#include <stdio.h>

static void *run(void *arg) { return arg; }

int main(void) {
  pthread_t thread;
  void *out = NULL;
  if (pthread_create(&thread, NULL, run, (void *)42) != 0) return 1;
  pthread_join(thread, &out);
  printf("thread returned %d\n", (int)(long)out);
  return 0;
}
