#include "member_builder.h"

#include "tool_harness.h"

namespace lzhtest {
namespace {

// Each extension is type, payload, then the size of the next one (0 after the last).
std::string Chain(const std::vector<Extension>& extensions) {
  std::string out;
  for (size_t i = 0; i < extensions.size(); ++i) {
    out += static_cast<char>(extensions[i].type);
    out += extensions[i].payload;
    const size_t next = i + 1 < extensions.size() ? extensions[i + 1].payload.size() + 3 : 0;
    out += Le16(static_cast<uint16_t>(next));
  }
  return out;
}

}  // namespace

std::string Member(const ExtendedMember& m) {
  std::vector<Extension> extensions;
  if (m.level == 2) {
    extensions.push_back({0x00, std::string(2, '\0')});
    extensions.push_back({0x01, m.name});
  }
  if (!m.directory.empty()) extensions.push_back({0x02, m.directory});
  extensions.insert(extensions.end(), m.extensions.begin(), m.extensions.end());
  const std::string chain = Chain(extensions);
  const uint16_t first =
      extensions.empty() ? 0 : static_cast<uint16_t>(extensions[0].payload.size() + 3);
  const auto size = static_cast<uint32_t>(m.data.size());
  std::string header;
  if (m.level == 1) {
    header += '\0';  // base header size, below
    header += '\0';  // checksum, below
    header += m.method;
    header += Le32(size + static_cast<uint32_t>(chain.size()));  // skip size
    header += Le32(size);
    header += Le32(m.time);
    header += static_cast<char>(m.attribute);
    header += '\x01';
    header += static_cast<char>(m.name.size());
    header += m.name;
    header += Le16(Crc16(m.data));
    header += m.osId;
    header += Le16(first);
    header[0] = static_cast<char>(header.size() - 2);
    header[1] = static_cast<char>(HeaderSum(header));
    return header + chain + m.data;
  }
  header += Le16(0);  // total size, below
  header += m.method;
  header += Le32(size);
  header += Le32(size);
  header += Le32(m.time);
  header += static_cast<char>(m.attribute);
  header += '\x02';
  header += Le16(Crc16(m.data));
  header += m.osId;
  header += Le16(first);
  header += chain;
  if ((header.size() & 0xFF) == 0) header += '\0';  // no header may start with a 0 byte
  const std::string total = Le16(static_cast<uint16_t>(header.size()));
  header.replace(0, 2, total);
  // The header CRC is the first extension's payload: right after the 26-byte base.
  const std::string crc = Le16(Crc16(header));
  header.replace(27, 2, crc);
  return header + m.data;
}

std::string ExtendedArchive(const std::vector<ExtendedMember>& members) {
  std::string out;
  for (const ExtendedMember& m : members) out += Member(m);
  out += '\0';
  return out;
}

}  // namespace lzhtest
