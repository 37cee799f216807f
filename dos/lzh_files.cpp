// The archiver's directory walk and file dates on DOS: find-first/find-next (INT 21h, 4Eh/4Fh)
// with a disk transfer area of our own, and the date from the open file (5700h). DOS has no
// symbolic links, no Unix modes and no time zone: a UTC time is taken as local time, as DOS LHA
// does without TZ.
#include "platform/dos/runtime/dos.h"
#include "platform/platform.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"
#include "tools/lzh/write_behind.h"

namespace lzhtool {
namespace {

struct [[gnu::packed]] FindData {
  uint8_t reserved[21];
  uint8_t attributes;
  uint16_t time, date;
  uint32_t size;
  char name[13];
};

bool Call(dos::Regs& r) {
  r.ds = r.es = dos::DataSegment();
  dos::Int21(r);
  return !r.carry();
}

void SetTransferArea(FindData* area) {
  dos::Regs r;
  r.eax = 0x1A00;
  r.edx = reinterpret_cast<uint32_t>(area);
  Call(r);
}

bool FindFirst(const std::string& pattern, FindData& data) {
  SetTransferArea(&data);
  dos::Regs r;
  r.eax = 0x4E00;
  r.ecx = 0x16;  // hidden, system and directories too
  r.edx = reinterpret_cast<uint32_t>(pattern.c_str());
  return Call(r);
}

bool FindNext(FindData& data) {
  SetTransferArea(&data);
  dos::Regs r;
  r.eax = 0x4F00;
  return Call(r);
}

std::string Joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

void Walk(const std::string& dosPath, const std::string& stored, bool withDirectories,
          std::vector<SourceFile>& out) {
  FindData data{};
  std::string pattern = Joined(dosPath, "*.*");
  for (bool found = FindFirst(pattern, data); found; found = FindNext(data)) {
    std::string name(data.name);
    if (name == "." || name == "..") continue;
    SourceFile file;
    file.path = Joined(dosPath, name);
    file.storedPath = stored + name;
    file.dosDateTime = uint32_t{data.date} << 16 | data.time;
    file.isDirectory = (data.attributes & 0x10) != 0;
    if (file.isDirectory) {
      file.storedPath += '/';
      if (withDirectories) out.push_back(file);
      // Find data are per search: the walk below needs its own, so this one restarts after.
      Walk(file.path, file.storedPath, withDirectories, out);
      SetTransferArea(&data);
    } else {
      out.push_back(file);
    }
  }
}

}  // namespace

bool UseHostPathsWithoutDriveMap() {
  return false;
}

void FitToHostPaths(CommandLine&) {}

bool OpenNewFile(std::string_view, platform::File&) {
  return false;
}

bool NameNewFile(platform::File) {
  return false;
}

bool CollectSources(std::string_view dosPath, bool withDirectories, std::vector<SourceFile>& out,
                    int& skipped) {
  skipped = 0;
  std::string path(dosPath);
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  FindData data{};
  if (!FindFirst(path, data)) {
    platform::SetError(platform::kFileNotFound);
    Complain(dosPath, LastErrorText());
    return false;
  }
  std::string name(data.name);
  SourceFile file;
  file.path = path;
  file.storedPath = name;
  file.dosDateTime = uint32_t{data.date} << 16 | data.time;
  file.isDirectory = (data.attributes & 0x10) != 0;
  if (!file.isDirectory) {
    out.push_back(file);
    return true;
  }
  file.storedPath += '/';
  if (withDirectories) out.push_back(file);
  Walk(path, file.storedPath, withDirectories, out);
  return true;
}

uint32_t FileDosTime(std::string_view dosPath) {
  platform::File f;
  if (!platform::Open(dosPath, platform::Access::kRead, f)) return 0;
  dos::Regs r;
  r.eax = 0x5700;
  r.ebx = static_cast<uint16_t>(f);
  bool ok = Call(r);
  platform::Close(f);
  return ok ? uint32_t{r.dx()} << 16 | r.cx() : 0;
}

uint32_t EntryLocalTime(const lzh::Entry& entry) {
  return entry.dosDateTime;
}

bool ApplyFileMetadata(platform::File file, const lzh::Entry& entry) {
  if (entry.hasUnixTime ? entry.unixTime == 0 : entry.dosDateTime == 0) return true;
  return platform::SetFileTime(file, entry.dosDateTime);
}

bool ApplyDosAttributes(std::string_view dosPath, const lzh::Entry& entry) {
  const std::string path(dosPath);
  dos::Regs r;
  r.eax = 0x4301;
  r.ecx = entry.attribute & 0x27u;  // read-only, hidden, system and archive
  r.edx = reinterpret_cast<uint32_t>(path.c_str());
  if (Call(r)) return true;
  platform::SetError(platform::kPathAccessError);
  return false;
}

// DOS dates a file through its handle (5701h), and a directory cannot be opened.
void RememberDirectory(std::string_view, const lzh::Entry&) {}
void FinishDirectories() {}

bool SameFile(std::string_view a, std::string_view b) {
  // Without a canonical name service on DOS 3.0, names that agree in full are the same file.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

bool LinkOnPath(std::string_view) {
  return false;
}

// No threads (ZP_LZH_NO_THREADS): nothing is ever handed over, so there is nothing to wait for.
WriteBehind::~WriteBehind() {}

}  // namespace lzhtool
