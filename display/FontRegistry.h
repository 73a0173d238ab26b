#pragma once

#include <map>
#include <memory>
#include <string>

class Font;

// The process-wide table of fonts by key; text objects share the fonts they use.
class FontRegistry {
 public:
  static FontRegistry* GetInstance();

  std::shared_ptr<Font> Find(const std::string& key) const;
  // Registers only when the key is free; returns whether it did.
  bool Register(const std::string& key, std::shared_ptr<Font> font);
  // The font lives on until the last text that uses it lets go.
  bool Remove(const std::string& key);
  const std::map<std::string, std::shared_ptr<Font>>& Fonts() const { return fonts; }

 private:
  std::map<std::string, std::shared_ptr<Font>> fonts;
};
