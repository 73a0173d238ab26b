#pragma once

#include <string>

// The folder that file paths from remote clients must stay inside.
class AssetFolder {
 public:
  explicit AssetFolder(const std::string& root);

  // The resolved path of a regular file inside the folder; throws a string naming the path
  // for anything else.
  std::string Resolve(const std::string& path) const;

 private:
  std::string root;
};
