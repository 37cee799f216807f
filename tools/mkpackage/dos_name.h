// What DOS can hold as a file or directory name, and the path forms of the record's fields.
#pragma once

#include <string>
#include <string_view>

namespace mkpackage {

// Why the (upper-cased) name cannot be installed on DOS, or "" when it can. With longNames
// (packages for the host only) the 8.3 form is not required; the characters that DOS forbids
// or that split the archiver's command line are refused all the same.
std::string DosNameProblem(std::string_view name, bool longNames);

// Why the text is not a directory path of the form X:\ or X:\NAME\NAME, or "" when it is.
std::string DosPathProblem(std::string_view path, bool longNames);

}  // namespace mkpackage
