// Writing a package: the stub with its patch record filled in, then the length-prefixed
// segments. The file is written under a temporary name and renamed only when complete.
#pragma once

#include <string>
#include <vector>

#include "tools/mkpackage/product.h"
#include "tools/mkpackage/settings.h"

namespace mkpackage {

// Patches the stub's record in place; problems name the stub.
bool PatchStub(std::string& stub, const std::string& packageName, std::vector<std::string>& errors,
               const std::string& stubName);

// Throws Failure when the package cannot be written; nothing is left under the output's name.
void BuildPackage(const Settings& settings, const Product& product);

}  // namespace mkpackage
