#include "platform/host/os_name_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/host/os_stamp.h"

namespace platform::host {
namespace {

// The stamp of a directory, when dir is one: any entry made, removed or renamed in it moves its
// modification and change times.
bool DirectoryStamp(const std::string& dir, Stamp& stamp) {
  return StampOf(dir, stamp) && S_ISDIR(stamp.mode);
}

std::string Folded(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

struct Listing {
  Stamp stamp;
  // The names of the directory by their upper-case form; each list holds the spellings that
  // differ only in case, usually one.
  std::unordered_map<std::string, std::vector<std::string>> names;

  void Add(std::string_view name) {
    std::vector<std::string>& spellings = names[Folded(name)];
    if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) {
      spellings.emplace_back(name);
    }
  }
  void Remove(std::string_view name) {
    auto found = names.find(Folded(name));
    if (found == names.end()) return;
    std::vector<std::string>& spellings = found->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
    if (spellings.empty()) names.erase(found);
  }
};

bool trusted = false;

// Keyed by the host path of the directory as Resolve builds it.
std::unordered_map<std::string, Listing>& Listings() {
  static std::unordered_map<std::string, Listing> listings;
  return listings;
}

bool Read(const std::string& dir, Listing& listing) {
  listing.names.clear();
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") listing.Add(name);
  }
  closedir(d);
  return true;
}

// Splits a host path into its directory (as Resolve spells directories) and its last name.
bool Split(const std::string& host, std::string& dir, std::string_view& name) {
  const size_t cut = host.rfind('/');
  if (cut == std::string::npos || cut + 1 == host.size()) return false;
  dir = cut == 0 ? "/" : host.substr(0, cut);
  name = std::string_view(host).substr(cut + 1);
  return true;
}

// After a change of this process in dir: the change is in the listing, so the directory's new
// state is the one the listing describes.
void Restamp(const std::string& dir, Listing& listing) {
  if (trusted) return;
  if (!DirectoryStamp(dir, listing.stamp)) Listings().erase(dir);
}

// The listing of dir brought up to date, or nullptr when dir is no directory or cannot be read.
// With known set, a directory not read before is left unread (and nullptr returned).
Listing* Current(const std::string& dir, bool known, bool& exists) {
  std::unordered_map<std::string, Listing>& listings = Listings();
  auto at = listings.find(dir);
  if (known && at == listings.end()) return nullptr;
  if (trusted && at != listings.end()) {
    exists = true;
    return &at->second;
  }
  Stamp now;
  exists = DirectoryStamp(dir, now);
  if (!exists) {
    if (at != listings.end()) listings.erase(at);
    return nullptr;
  }
  const bool added = at == listings.end();
  if (added) at = listings.try_emplace(dir).first;
  Listing& listing = at->second;
  // The stamp is taken before the names are read: a change in between leaves a stamp older
  // than the names, which only costs another reading.
  if (added || !SameStamp(listing.stamp, now)) {
    listing.stamp = now;
    if (!Read(dir, listing)) {
      listings.erase(at);
      return nullptr;
    }
  }
  return &listing;
}

std::string FirstSpelling(const Listing& listing, std::string_view name) {
  auto found = listing.names.find(Folded(name));
  if (found == listing.names.end()) return {};
  const std::vector<std::string>& spellings = found->second;
  if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) {
    return std::string(name);
  }
  return *std::min_element(spellings.begin(), spellings.end());
}

}  // namespace

bool KnownSpelling(const std::string& dir, std::string_view name, std::string& spelling,
                   bool& exists) {
  exists = false;
  const Listing* listing = Current(dir, true, exists);
  if (!listing) return false;
  spelling = FirstSpelling(*listing, name);
  return true;
}

std::string FindIgnoringCase(const std::string& dir, std::string_view name, bool& exists) {
  exists = false;
  const Listing* listing = Current(dir, false, exists);
  return listing ? FirstSpelling(*listing, name) : std::string();
}

void NoteCreated(const std::string& host) {
  std::string dir;
  std::string_view name;
  if (!Split(host, dir, name)) return;
  auto at = Listings().find(dir);
  if (at == Listings().end()) return;
  at->second.Add(name);
  Restamp(dir, at->second);
}

void NoteRemoved(const std::string& host) {
  std::unordered_map<std::string, Listing>& listings = Listings();
  // A directory removed or renamed away takes what was known below it along.
  const std::string below = host + "/";
  for (auto it = listings.begin(); it != listings.end();) {
    if (it->first == host || it->first.compare(0, below.size(), below) == 0) {
      it = listings.erase(it);
    } else {
      ++it;
    }
  }
  std::string dir;
  std::string_view name;
  if (!Split(host, dir, name)) return;
  auto at = listings.find(dir);
  if (at == listings.end()) return;
  at->second.Remove(name);
  Restamp(dir, at->second);
}

void ForgetDirectories() {
  Listings().clear();
}

void TrustOwnChanges(bool trust) {
  if (trusted && !trust) {
    // The stamps were left as they were when trust began.
    ForgetDirectories();
  }
  trusted = trust;
}

void ForgetDirectory(const std::string& dir) {
  Listings().erase(dir);
}

}  // namespace platform::host
