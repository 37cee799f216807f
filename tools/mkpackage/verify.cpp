/*
 * Checks a finished package for consistency and prints the faults it finds, not just the first.
 * Verify reads the package into a view, and each check then appends to one shared Faults list.
 * CheckTree has to run before CheckAgainstArchive, because it finds the common directory that the
 * latter puts in front of the record's names. An empty list at the end means status 0, anything
 * else status 1.
 */
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "lzh/header.h"
#include "tools/mkpackage/archive_reader.h"
#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/dos_name.h"
#include "tools/mkpackage/package_reader.h"
#include "tools/mkpackage/product.h"
#include "tools/mkpackage/settings.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

using Faults = std::vector<std::string>;

// The expected sums lie in the record's spare fields. spareLong packs two of them: 0x12345678
// means 0x5678 for the archiver and 0x1234 for the read-me.
void CheckSums(const InputFile& file, const PackageView& view, Faults& faults) {
  const Record& record = view.record;
  if (RangeCheck(file, 0, view.stubLength) != static_cast<uint16_t>(record.spareWord1))
    faults.push_back("stub: the program part does not match its check sum (damaged)");
  if (RecordCheck(view.configBytes) != static_cast<uint16_t>(record.spareWord2))
    faults.push_back("configuration record: does not match its check sum (damaged)");
  auto sums = static_cast<uint32_t>(record.spareLong);
  if (SegmentCheckOf(file, view.archiver) != (sums & 0xFFFF))
    faults.push_back("archiver: does not match its check sum (damaged)");
  // A package without a read-me has zero here, so a nonzero sum with no read-me found means that
  // one was stored and is gone.
  uint32_t readme = sums >> 16;
  if (view.readme) {
    if (SegmentCheckOf(file, *view.readme) != readme)
      faults.push_back("read-me: does not match its check sum (damaged)");
  } else if (readme != 0) {
    faults.push_back("read-me: missing, though the record has its check sum (file cut short?)");
  }
}

void CheckFields(const Record& record, Faults& faults) {
  const std::string where = "configuration record: ";
  if (auto problem = DosPathProblem(record.basePath, true); !problem.empty())
    faults.push_back(where + "BasePath \"" + record.basePath + "\" " + problem);
  if (!IsNoChoice(record.defaultDir)) {
    // Upper case is used for the check alone; the message quotes the directory as the record
    // spells it.
    if (auto problem = DosPathProblem(Upper(record.defaultDir), true); !problem.empty())
      faults.push_back(where + "DefaultDir \"" + record.defaultDir + "\" " + problem);
  }
  for (size_t i = 0; i < record.colours.size(); ++i)
    if (record.colours[i] < 0 || record.colours[i] > 255)
      faults.push_back(where + "ColourBlock value " + std::to_string(i + 1) + " is " +
                       std::to_string(record.colours[i]) + ", not an attribute");
  for (int32_t size : record.sizes)
    if (size < 0)
      faults.push_back(where + "SizeTable holds the negative size " + std::to_string(size));
}

// "A/B/X" gives "A/B", and a name without a slash gives an empty string, which is what ends the
// upward walk in CheckTree.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What the installer's listing arithmetic needs: one common directory with an entry of its
// own, and an entry in every directory on the way to each entry (else it is never created).
void CheckTree(const std::vector<lzh::Entry>& entries, std::string& common, Faults& faults) {
  std::set<std::string> directories, paths;
  for (const auto& entry : entries) {
    if (!paths.insert(entry.path).second)
      faults.push_back("archive: entry " + entry.path + " is stored twice");
    std::string directory = DirectoryOf(entry.path);
    if (directory.empty()) {
      faults.push_back("archive: entry " + entry.path + " lies outside a common directory");
      continue;
    }
    std::string first = directory.substr(0, directory.find('/'));
    // The first entry that lies in a directory sets the common one, and later entries are measured
    // against it. The caller passes common in empty, and it stays empty if no entry has a
    // directory.
    if (common.empty()) common = first;
    if (first != common)
      faults.push_back("archive: entry " + entry.path + " lies outside the common directory " +
                       common);
    directories.insert(directory);
  }
  for (const auto& directory : directories) {
    // An entry puts only its own directory in the set, so the parents must be looked up one by
    // one. If A/B/C/X is the sole entry, A/B and then A are reported.
    for (std::string up = DirectoryOf(directory); !up.empty(); up = DirectoryOf(up)) {
      if (!directories.count(up)) {
        faults.push_back("archive: directory " + up +
                         " holds no entry of its own, so the installer would not create it");
        // Adding the missing directory reports it once, however many directories lie below it.
        // Inserting into a std::set leaves the running iteration valid.
        directories.insert(up);
      }
    }
  }
}

void CheckAgainstArchive(const Record& record, const std::vector<lzh::Entry>& entries,
                         const std::string& common, Faults& faults) {
  const std::string where = "configuration record: ";
  // Multisets compare the sizes with their repeats but without their order: 5, 10, 10 matches 10,
  // 5, 10 but not 5, 10.
  std::multiset<int64_t> sizes(record.sizes.begin(), record.sizes.end()), archived;
  std::set<std::string> paths;
  for (const auto& entry : entries) {
    archived.insert(entry.originalSize);
    paths.insert(entry.path);
  }
  if (sizes != archived)
    faults.push_back(where + "SizeTable (" + std::to_string(sizes.size()) +
                     " sizes) does not hold the sizes of the archive's " +
                     std::to_string(entries.size()) + " entries");
  std::string base = record.basePath.size() == 3 ? record.basePath.substr(0, 2) : record.basePath;
  for (const auto& line : record.dirList) {
    // The min keeps substr from throwing on a line shorter than the base; such a line then fails
    // the comparison below.
    std::string rest = line.substr(std::min(line.size(), base.size()));
    // The prefix alone is not enough: with base C:\APP, the line C:\APPS leaves "S" and is
    // refused, while C:\APP\DATA leaves "\DATA" and passes.
    if (line.compare(0, base.size(), base) != 0 || (!rest.empty() && rest[0] != '\\')) {
      faults.push_back(where + "DirList line \"" + line + "\" does not lie below BasePath " +
                       record.basePath);
      continue;
    }
    // The archive holds the tree under the common directory instead of BasePath, and with forward
    // slashes. With common APP, the rest "\DATA" becomes APP/DATA/ followed by the marker's name.
    std::string marker = common + rest + "\\" + kMarkerName;
    std::replace(marker.begin(), marker.end(), '\\', '/');
    if (!paths.count(marker))
      faults.push_back(where + "DirList line \"" + line + "\" has no marker " + marker +
                       " in the archive");
  }
  if (!IsNoStart(record.startCommand)) {
    std::string name = common + "/" + Upper(record.startCommand);
    // A command with a dot must match an entry exactly; without one, either an .EXE or a .COM will
    // do.
    bool found = record.startCommand.find('.') != std::string::npos
                     ? paths.count(name) > 0
                     : paths.count(name + ".EXE") > 0 || paths.count(name + ".COM") > 0;
    if (!found)
      faults.push_back(where + "StartCommand \"" + record.startCommand +
                       "\" names no program in the archive's top directory");
  }
}

}  // namespace

int Verify(const std::string& package) {
  InputFile file(package);
  PackageView view;
  Faults faults;
  std::vector<lzh::Entry> entries;
  // The checks work on the view and record that ReadPackage fills, so they are skipped when it
  // fails, and the faults gathered until then are still printed.
  if (ReadPackage(file, view, faults)) {
    CheckSums(file, view, faults);
    CheckFields(view.record, faults);
    ReadArchive(file, view.archive, true, entries, faults);
    std::string common;
    CheckTree(entries, common, faults);
    CheckAgainstArchive(view.record, entries, common, faults);
  }
  for (const auto& fault : faults)
    std::fprintf(stderr, "%s: %s\n", Visible(package).c_str(), Visible(fault).c_str());
  if (!faults.empty()) return 1;
  std::printf("%s: verified: stub, record, %zu archive entries, archiver%s; for %s\n",
              package.c_str(), entries.size(), view.readme ? ", read-me" : "",
              TargetOf(package).c_str());
  return 0;
}

}  // namespace mkpackage
