#pragma once

#include "core/DisplayConfig.h"

namespace TestSupport {

// Puts the process-wide configuration record back, at the end, as it was when this was made,
// for tests that change a setting.
class KeptConfig {
 public:
  KeptConfig() : found(*DisplayConfig::GetInstance()) {}
  ~KeptConfig() { *DisplayConfig::GetInstance() = found; }
  KeptConfig(const KeptConfig&) = delete;
  KeptConfig& operator=(const KeptConfig&) = delete;

 private:
  const DisplayConfig found;
};

}  // namespace TestSupport
