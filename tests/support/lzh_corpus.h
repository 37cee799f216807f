// The conformance corpus of other makers' archives (manifest.json, archives/, compressed/). It
// lives outside the repository; a test that reads it is skipped, with one line saying where it
// was looked for, when it is not there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zp_test {

inline std::string LzhCorpusPath(const std::string& relative) {
  return std::string(LZH_CORPUS_DIR) + "/" + relative;
}

inline bool HaveLzhCorpus() {
  return std::filesystem::exists(LzhCorpusPath("manifest.json"));
}

inline std::string LzhCorpusMissing() {
  return "LZH corpus not found at " + std::string(LZH_CORPUS_DIR) +
         " (point the CMake variable or environment variable ZP_LZH_CORPUS at a copy)";
}

}  // namespace zp_test

// Ends the test as skipped when the corpus is absent.
#define ZP_NEEDS_LZH_CORPUS() \
  if (!zp_test::HaveLzhCorpus()) GTEST_SKIP() << zp_test::LzhCorpusMissing()
