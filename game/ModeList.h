#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The names of a rule set's running modes, oldest first; names are exact and case-sensitive.
class ModeList {
 public:
  // Appends the name unless it is on the list already.
  void Add(const std::string& mode);
  // Appends the name even when it is on the list already.
  void Push(const std::string& mode);
  // Removes every entry of that name; the others keep their order.
  void Remove(const std::string& mode);
  // Removes the oldest entry only; nothing when the list is empty.
  void RemoveOldest();
  bool IsActive(const std::string& mode) const;
  void Clear() { modes.clear(); }

  bool Empty() const { return modes.empty(); }
  size_t Size() const { return modes.size(); }
  const std::vector<std::string>& Names() const { return modes; }

 private:
  std::vector<std::string> modes;
};
