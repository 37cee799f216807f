// Just enough JSON for the corpus manifest: objects, arrays, strings, numbers, literals.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lzh_test {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json& operator[](const std::string& key) const;
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

// Throws std::runtime_error on malformed input.
Json ParseJson(const std::string& text);

}  // namespace lzh_test
