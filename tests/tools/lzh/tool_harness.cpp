/*
 * Runs programs as child processes with a controlled environment, and builds the files, test data
 * and level 0 archives that tests feed them. RunLzh chooses the binary through Lzh and hands over
 * to RunProgram, which sends the child's output to files in a ScratchDir of its own and reads them
 * back once the child has ended. TreeDigest condenses what TreeContents collects, so both list the
 * same files in the same order. Archive joins the results of Level0Member, which relies on the
 * little-endian, CRC and checksum helpers.
 */
#include "tool_harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

extern char** environ;

namespace lzhtest {
namespace fs = std::filesystem;

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& cwd, const std::vector<std::string>& env) {
  // Separate from cwd, so the captured output does not turn up among the files a test examines. It
  // is removed on return, after both files have been read into strings.
  ScratchDir capture;
  const fs::path outPath = capture / "stdout", errPath = capture / "stderr";
  std::vector<std::string> environment;
  bool hasTz = false;
  for (const std::string& e : env) hasTz = hasTz || e.rfind("TZ=", 0) == 0;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An inherited TZ is dropped in every case, so the machine's time zone cannot change the times
    // a program shows.
    bool replaced = entry.rfind("TZ=", 0) == 0;
    for (const std::string& mine : env) {
      // The comparison includes the '=', so "PATH=" does not replace "PATHEXT=". Entries of env
      // must therefore contain one.
      replaced = replaced || entry.rfind(mine.substr(0, mine.find('=') + 1), 0) == 0;
    }
    if (!replaced) environment.push_back(entry);
  }
  for (const std::string& e : env) environment.push_back(e);
  if (!hasTz) environment.push_back("TZ=UTC");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers go into the strings of environment, which must be complete by now: growing the
  // vector could move them.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    // Reading standard input gives end of file at once, so a program that asks a question does not
    // wait for an answer.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Leaves with _exit, so the child does not flush stdio buffers or run exit handlers copied
    // from the test process. 126 means the setup failed; 127 below means the program could not be
    // started, which tests take as not installed.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Survives exec: a hanging program is killed. Five minutes, far beyond any run here even
    // under the sanitizers on a loaded machine (a gigabyte-sized file takes up to a minute).
    alarm(300);
    execvpe(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  // If fork or waitpid fails, the status stays -1. A run ended by the alarm gives 128 + 14 = 142
  // on Linux.
  if (child > 0 && waitpid(child, &status, 0) == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

std::string Lzh() {
  const char* path = std::getenv("LZH_TOOL");
  return path != nullptr ? path : "lzh";
}

ToolRun RunLzh(const std::vector<std::string>& args, const fs::path& cwd,
               const std::vector<std::string>& env) {
  return RunProgram(Lzh(), args, cwd, env);
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "lzhtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // A test may have taken away write access to the directory, which would block removal of its
  // contents. The error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  // In one piece, not a character at a time: the files reach tens of megabytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened reads as empty, the same as one without contents.
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::pair<std::string, std::string>> TreeContents(const fs::path& root, bool foldCase) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Directories are skipped, so an empty one leaves no trace in the result.
    if (!item.is_regular_file()) continue;
    std::string name = fs::relative(item.path(), root).generic_string();
    if (foldCase) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    files.emplace_back(name, ReadFile(item.path()));
  }
  // Directory iteration has no fixed order; sorting, after any case folding, makes two trees
  // comparable with ==.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::pair<std::string, std::string>> TreeDigest(const fs::path& root, bool foldCase) {
  auto files = TreeContents(root, foldCase);
  for (auto& [name, data] : files) {
    uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
    for (unsigned char byte : data) hash = (hash ^ byte) * 0x100000001B3u;
    std::ostringstream digest;
    // The size is written before std::hex takes effect and so stays decimal. An empty file gives
    // "0 bytes, cbf29ce484222325".
    digest << data.size() << " bytes, " << std::hex << hash;
    data = digest.str();
  }
  return files;
}

std::string TextData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",   "archive ", "header ", "level ",   "of ",
                                       "data\n", "DOS ",     "entry ",  "1024 ",    "CRC-16 ",
                                       "and ",   "window ",  "match ",  "huffman\n"};
  // The standard fixes the output of mt19937, so a seed gives the same bytes with every library;
  // the results of a standard distribution could differ.
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += kWords[random() % std::size(kWords)];
  out.resize(size);
  return out;
}

std::string RandomData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// Works bit by bit from the low end, starting at 0 with no final inversion: "123456789" gives
// 0xBB3D and empty data gives 0.
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const auto date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const auto time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

std::string Le16(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(uint32_t value) {
  return Le16(static_cast<uint16_t>(value & 0xFFFF)) + Le16(static_cast<uint16_t>(value >> 16));
}

uint8_t HeaderSum(const std::string& header) {
  unsigned sum = 0;
  for (size_t i = 2; i < header.size(); ++i) sum += static_cast<unsigned char>(header[i]);
  return static_cast<uint8_t>(sum & 0xFF);
}

std::string Level0Member(const RawMember& m) {
  std::string header;
  // Counts the header bytes after the first two: 22 fixed ones and the name. The field is one
  // byte, so a name can have at most 233.
  header += static_cast<char>(22 + m.name.size());
  header += '\0';
  header += m.method.substr(0, 5);
  header += Le32(m.packedSize == 0xFFFFFFFFu ? static_cast<uint32_t>(m.data.size()) : m.packedSize);
  header +=
      Le32(m.originalSize == 0xFFFFFFFFu ? static_cast<uint32_t>(m.data.size()) : m.originalSize);
  header += Le32(m.dosDateTime);
  header += static_cast<char>(m.attribute);
  header += '\0';
  header += static_cast<char>(m.name.size());
  header += m.name;
  // The computed CRC covers the bytes as packed, which matches the original data only for stored
  // members; others need crc given.
  const uint16_t crc = m.crc >= 0 ? static_cast<uint16_t>(m.crc) : Crc16(m.data);
  header += Le16(crc);
  // Comes last, because the sum covers every byte appended above.
  header[1] = static_cast<char>(HeaderSum(header));
  return header + m.data;
}

std::string Archive(const std::vector<RawMember>& members) {
  std::string out;
  for (const RawMember& m : members) out += Level0Member(m);
  // A zero where the next header's size would stand ends the archive.
  out += '\0';
  return out;
}

}  // namespace lzhtest
