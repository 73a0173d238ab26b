/*
 * Confines file paths to one folder by comparing fully resolved paths, so ".." and symbolic links
 * are followed before the prefix test.
 */
#include "server/AssetFolder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace {
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "";
}
}  // namespace

AssetFolder::AssetFolder(const std::string& root) {
  std::string base = RealPath(root);
  if (base.empty()) base = root;
  // The closing slash stops "/data2/x" from passing as inside "/data".
  if (base.empty() || base.back() != '/') base += '/';
  this->root = base;
}

std::string AssetFolder::Resolve(const std::string& path) const {
  std::string real = RealPath(path);
  struct stat st;
  // A path that does not exist resolves to "", which fails the prefix test because root is never
  // empty.
  if (real.compare(0, root.size(), root) != 0 || stat(real.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    throw "Refused file path (not a file under " + root + "): " + path;
  return real;
}
