/*
 * Keeps fonts in one table by key, held by an instance made on first use and not deleted here.
 */
#include "display/FontRegistry.h"

FontRegistry* FontRegistry::GetInstance() {
  static FontRegistry* instance = new FontRegistry();
  return instance;
}

std::shared_ptr<Font> FontRegistry::Find(const std::string& key) const {
  auto it = fonts.find(key);
  return it == fonts.end() ? nullptr : it->second;
}

bool FontRegistry::Register(const std::string& key, std::shared_ptr<Font> font) {
  if (!font) return false;
  // emplace leaves a taken key's font in place and yields false.
  return fonts.emplace(key, std::move(font)).second;
}

bool FontRegistry::Remove(const std::string& key) { return fonts.erase(key) > 0; }
