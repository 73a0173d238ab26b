/* Lists a folder with readdir(). Built for 32-bit ARM without 64-bit file offsets, it ends at
 * once with EOVERFLOW under qemu-user on ext4: the host kernel hands the emulator (a 64-bit
 * process) 64-bit directory positions, which glibc's 32-bit struct dirent cannot hold. A 32-bit
 * kernel gives 32-bit callers 32-bit positions, so on the board itself this listing works. */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  DIR *dir = opendir(argc > 1 ? argv[1] : ".");
  if (!dir) {
    printf("opendir: %s\n", strerror(errno));
    return 1;
  }
  int entries = 0;
  errno = 0;
  while (readdir(dir)) ++entries;
  int error = errno;
  closedir(dir);
  printf("%d entries, then %s\n", entries, error ? strerror(error) : "the end");
  return error ? 1 : 0;
}
