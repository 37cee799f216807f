/*
 * Walks the product directory and turns it into archive entries with upper-case DOS paths, then
 * tests the result against what DOS and the installer can handle. ScanProduct runs the walk first,
 * because the later checks read the file list and the top-level names that it gathers in Walker.
 * Problems go into one shared error list and the scan carries on, so a single run can report many
 * of them. A product is returned only if the scan added no error.
 */
#include "tools/mkpackage/product.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <system_error>

#include "installer/package_layout.h"
#include "tools/mkpackage/dos_name.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

// State shared by the whole recursion. settings and errors belong to the caller and must outlive
// the walker.
struct Walker {
  const Settings& settings;
  std::vector<std::string>& errors;
  Product product;
  std::set<std::string> topNames;  // upper-case file names of the top directory
  std::set<fs::path> openDirs;     // canonical paths on the way down (link loops)

  void Fail(const fs::path& relative, const std::string& why) {
    errors.push_back((relative.empty() ? settings.productDir.string() : relative.string()) + ": " +
                     why);
  }

  // dos holds the upper-case DOS names of the directories below the common one.
  void Walk(const fs::path& dir, const fs::path& relative, const std::vector<std::string>& dos);
  void AddFile(const fs::path& path, const fs::path& relative, const std::vector<std::string>& dos,
               const std::string& name);
  void AddMarker(const fs::path& dir, const std::vector<std::string>& dos);
};

std::string StoredPath(const std::string& common, const std::vector<std::string>& dos,
                       const std::string& name) {
  std::string path = common + "/";
  for (const auto& part : dos) path += part + "/";
  return path + name;
}

// With no directories below it, the root comes back unchanged. The root must not end in a
// backslash, or the result would hold two in a row.
std::string DosDirectory(const std::string& root, const std::vector<std::string>& dos) {
  std::string path = root;
  for (const auto& part : dos) path += "\\" + part;
  return path;
}

void Walker::Walk(const fs::path& dir, const fs::path& relative,
                  const std::vector<std::string>& dos) {
  std::error_code error;
  fs::path canonical = fs::canonical(dir, error);
  // openDirs holds just the directories from the top down to this one, as each is erased when its
  // walk ends. A link back to a parent is thus refused, while two sibling links to the same
  // directory are both packaged.
  if (!openDirs.insert(canonical).second) {
    Fail(relative, "a link to a directory that contains it");
    return;
  }
  struct Item {
    std::string name, upper;
    fs::path path;
    bool isDir;
  };
  std::vector<Item> items;
  std::map<std::string, std::string> seen;
  fs::directory_iterator it(dir, error), end;
  if (error) Fail(relative, "cannot be read: " + error.message());
  // A failed increment sets error, which ends the loop and is reported after it, so a listing cut
  // short does not pass as complete.
  for (; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    std::string name = path.filename().string();
    fs::path itemRelative = relative / name;
    std::string upper = Upper(name);
    if (auto problem = DosNameProblem(upper, settings.longNames); !problem.empty()) {
      Fail(itemRelative, "the name " + problem);
      continue;
    }
    // Keyed by the upper-case name: Readme.txt and README.TXT collide, and whichever the listing
    // gives second is reported. This also keeps the sort keys below unique.
    if (auto [previous, fresh] = seen.emplace(upper, name); !fresh) {
      Fail(itemRelative, "the names \"" + previous->second + "\" and \"" + name +
                             "\" differ only in case, which DOS does not tell apart");
      continue;
    }
    // symlink_status looks at the link itself, so links can be refused by default. When they are
    // followed, fs::status below supplies the type of the target instead.
    fs::file_status status = it->symlink_status(error);
    if (fs::is_symlink(status)) {
      if (!settings.followLinks) {
        Fail(itemRelative, "a symbolic link (give --follow-links to package what it points to)");
        continue;
      }
      status = fs::status(path, error);
      if (error || !fs::exists(status)) {
        Fail(itemRelative, "a symbolic link to nothing");
        error.clear();
        continue;
      }
    }
    if (fs::is_directory(status)) {
      items.push_back({name, upper, path, true});
    } else if (fs::is_regular_file(status)) {
      items.push_back({name, upper, path, false});
    } else {
      Fail(itemRelative, "neither a file nor a directory");
    }
  }
  if (error) Fail(relative, "cannot be read: " + error.message());
  // The host lists directories in no fixed order; sorting by DOS name makes the archive order
  // depend on the names alone.
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return a.upper < b.upper; });
  bool ownFiles = false;
  for (const auto& item : items) {
    if (item.isDir) continue;
    ownFiles = true;
    AddFile(item.path, relative / item.name, dos, item.upper);
  }
  // A directory that holds only subdirectories gets a marker too, not just an empty one. The
  // product directory itself is treated the same way.
  if (!ownFiles) AddMarker(dir, dos);
  for (const auto& item : items) {
    if (!item.isDir) continue;
    std::vector<std::string> below = dos;
    below.push_back(item.upper);
    Walk(item.path, relative / item.name, below);
  }
  openDirs.erase(canonical);
}

void Walker::AddFile(const fs::path& path, const fs::path& relative,
                     const std::vector<std::string>& dos, const std::string& name) {
  struct stat info {};
  // stat follows links, so a followed link gets the size and time of its target.
  if (::stat(path.c_str(), &info) != 0) {
    Fail(relative, "cannot be read");
    return;
  }
  // This limit also makes the cast to uint32_t below lossless.
  if (info.st_size > INT32_MAX) {
    Fail(relative, "larger than 2,147,483,647 bytes, more than SizeTable can count");
    return;
  }
  // Only files directly in the product directory are recorded; the reserved names and the start
  // command are looked up among these.
  if (dos.empty()) topNames.insert(name);
  ProductFile file;
  file.source = path;
  file.storedPath = StoredPath(CommonDirectory(settings.basePath), dos, name);
  file.size = static_cast<uint32_t>(info.st_size);
  file.dosDateTime = DosDateTime(info.st_mtime);
  product.totalBytes += file.size;
  product.files.push_back(std::move(file));
}

void Walker::AddMarker(const fs::path& dir, const std::vector<std::string>& dos) {
  ProductFile marker;
  marker.storedPath = StoredPath(CommonDirectory(settings.basePath), dos, kMarkerName);
  struct stat info {};
  // If the directory cannot be examined, time 0 stands in, which DosDateTime clamps to 1980-01-01.
  // Source and size keep their defaults.
  marker.dosDateTime = DosDateTime(::stat(dir.c_str(), &info) == 0 ? info.st_mtime : 0);
  product.files.push_back(std::move(marker));
  // A root BasePath C:\ lists its own directory as C:, so that the installer's cut of two
  // characters leaves an empty relative path for it, as for any other common directory.
  std::string base =
      settings.basePath.size() == 3 ? settings.basePath.substr(0, 2) : settings.basePath;
  // One entry is added here for each marker, so dirList.size() is also the number of markers, as
  // the message in CheckLimits uses it.
  product.dirList.push_back(DosDirectory(base, dos));
}

// The installer writes these into the target directory while it installs, and deletes them.
void CheckReservedNames(const Walker& walker, std::vector<std::string>& errors) {
  // Compared with top-level names only, so a file of the same name in a subdirectory is accepted.
  // The names must be upper case here to match topNames.
  std::vector<std::string> reserved = {"~PACK1.LZH", "~LHA.EXE", "~FILES.LST"};
  if (walker.settings.readme) reserved.push_back("READTHIS.INS");
  for (const auto& name : reserved)
    if (walker.topNames.count(name))
      errors.push_back(name + ": the installer uses this name in the target directory" +
                       (name == "READTHIS.INS" ? " for the read-me" : "") + "; rename the file");
}

void CheckLimits(const Settings& settings, const Product& product,
                 std::vector<std::string>& errors) {
  // Markers are entries like the files and count towards this limit.
  if (product.files.size() > static_cast<size_t>(layout::kMaxSizes)) {
    errors.push_back(std::to_string(product.files.size()) + " files (with " +
                     std::to_string(product.dirList.size()) +
                     " empty-directory markers): at most 8,191 fit in SizeTable");
  }
  std::string target = DefaultTarget(settings);
  for (const auto& file : product.files) {
    size_t length = ExtractCommandLength(target.size(), file.storedPath.size());
    if (length > kCommandLimit) {
      // Room left for the target once the fixed text and the stored path are counted; min keeps
      // the unsigned subtraction from wrapping. The target occurs twice in the command, hence the
      // halving: a stored path of 60 characters takes 92, leaves 32 and allows a target of 16.
      // Below 2 characters not even a drive such as C: would fit.
      size_t room =
          kCommandLimit - std::min(kCommandLimit, ExtractCommandLength(0, file.storedPath.size()));
      std::string fits =
          room / 2 >= 2 ? "it fits a target of at most " + std::to_string(room / 2) + " characters"
                        : "it fits no target";
      errors.push_back(file.storedPath + ": the installer's extraction command would be " +
                       std::to_string(length) + " characters for the default target " + target +
                       ", more than the " + std::to_string(kCommandLimit) + " DOS runs; " + fits);
    }
    size_t slash = file.storedPath.find('/');
    size_t last = file.storedPath.rfind('/');
    // The part from the first slash up to the last is what the entry adds to the target. For
    // APP/DATA/MAPS/A.DAT that is 13 - 3 = 10 characters, so the target C:\APP gives 16, the
    // length of C:\APP\DATA\MAPS. A top-level file adds 0.
    size_t directory = target.size() + (last - slash);
    if (!settings.longNames && directory > kDirectoryLimit) {
      errors.push_back(file.storedPath + ": installed in the default target " + target +
                       " its directory would be " + std::to_string(directory) +
                       " characters long, more than the " + std::to_string(kDirectoryLimit) +
                       " DOS can hold");
    }
  }
}

void CheckStartCommand(const Settings& settings, const Walker& walker,
                       std::vector<std::string>& errors) {
  if (IsNoStart(settings.startCommand)) return;
  std::string name = Upper(settings.startCommand);
  // A name with a dot must match exactly. Without one, either extension will do: setup is
  // satisfied by SETUP.EXE or SETUP.COM.
  bool found = name.find('.') != std::string::npos ? walker.topNames.count(name) > 0
                                                   : walker.topNames.count(name + ".EXE") > 0 ||
                                                         walker.topNames.count(name + ".COM") > 0;
  if (found) return;
  std::string tried =
      name.find('.') != std::string::npos ? name : name + ".EXE or " + name + ".COM";
  errors.push_back("--start: \"" + settings.startCommand +
                   "\" names no program in the product: the installer starts " + tried +
                   " from the product's top directory");
}

}  // namespace

// The 32 is the fixed text of the command: 20 characters after the first target and 12 after the
// second, spaces included. A target of 6 and a stored path of 14 give 12 + 32 + 14 = 58.
size_t ExtractCommandLength(size_t targetLength, size_t storedPathLength) {
  // TargetPath "\~lha e /p1m1c1a1n2 " TargetPath "\~PACK1.LZH " path
  return 2 * targetLength + 32 + storedPathLength;
}

// Uses the builder's local time, so the result depends on the time zone of the host. Seconds are
// stored in steps of two, and an odd second is rounded down. 2024-03-15 13:45:30 gives the date
// 0x586F and the clock 0x6DAF, together 0x586F6DAF.
uint32_t DosDateTime(int64_t unixTime) {
  std::time_t time = static_cast<std::time_t>(unixTime);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr || local.tm_year < 80) return 0x00210000;  // 1980-01-01
  if (local.tm_year > 207) return 0xFF9FBF7D;  // 2107-12-31 23:59:58
  uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
  uint32_t clock =
      static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return date << 16 | clock;
}

std::optional<Product> ScanProduct(const Settings& settings, std::vector<std::string>& errors) {
  // The list may already hold errors from earlier steps, so only growth during this scan counts as
  // failure.
  size_t errorsBefore = errors.size();
  std::error_code error;
  if (!fs::is_directory(settings.productDir, error)) {
    errors.push_back(settings.productDir.string() + ": not a directory");
    return std::nullopt;
  }
  Walker walker{settings, errors, {}, {}, {}};
  walker.Walk(settings.productDir, {}, {});
  CheckReservedNames(walker, errors);
  CheckLimits(settings, walker.product, errors);
  CheckStartCommand(settings, walker, errors);
  if (errors.size() != errorsBefore) return std::nullopt;
  // The move is spelled out because a member of a local object is not moved implicitly on return.
  return std::move(walker.product);
}

}  // namespace mkpackage
