/*
 * Prints what a package contains, as far as it can be read: target, stub, segment places, record
 * and archive listing. ReadPackage fills a view and a list of faults; the printing functions then
 * show the parts that were found. The archive walk adds its faults to the same list, which goes to
 * the error stream at the end and decides the exit status.
 */
#include <cstdio>
#include <string>

#include "installer/package_layout.h"
#include "lzh/header.h"
#include "tools/mkpackage/archive_reader.h"
#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/package_reader.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

// Record texts are held in code page 437, so they are converted to UTF-8 before Visible prepares
// them for the terminal.
void Text(const char* field, const std::string& value) {
  std::printf("  %-13s \"%s\"\n", field, Visible(Utf8FromCp437(value)).c_str());
}

void Place(const char* name, const SegmentPlace& segment) {
  std::printf("  %-21s offset %10llu  length %10llu\n", name,
              static_cast<unsigned long long>(segment.offset),
              static_cast<unsigned long long>(segment.length));
}

void PrintRecord(const Record& record) {
  std::printf("record\n");
  Text("ProductName", record.productName);
  Text("DefaultDir", record.defaultDir);
  Text("StartCommand", record.startCommand);
  Text("ScreenTitle", record.screenTitle);
  std::printf("  %-13s %d\n", "ColourMode", record.colourMode);
  Text("BasePath", record.basePath);
  std::string colours;
  // The empty string before the first colour and a comma before each later one give a list like
  // 78,127,30.
  for (int16_t colour : record.colours)
    colours += (colours.empty() ? "" : ",") + std::to_string(colour);
  std::printf("  %-13s %s\n", "ColourBlock", colours.c_str());
  Text("StartHint", record.startHint);
  // Going through uint16_t keeps a negative value to four digits: -1 prints as 0xFFFF and not as
  // 0xFFFFFFFF.
  std::printf("  %-13s 0x%04X (check sum of the stub)\n", "SpareWord1",
              static_cast<uint16_t>(record.spareWord1));
  std::printf("  %-13s 0x%08X (check sums of the read-me and the archiver)\n", "SpareLong",
              static_cast<uint32_t>(record.spareLong));
  std::printf("  %-13s 0x%04X (check sum of this record)\n", "SpareWord2",
              static_cast<uint16_t>(record.spareWord2));
  std::printf("  %-13s %zu\n", "DirCount", record.dirList.size());
  for (const auto& line : record.dirList) Text("DirList", line);
  // Wider than the sizes themselves, as the sum of many 32-bit values may not fit in 32 bits.
  long long total = 0;
  for (int32_t size : record.sizes) total += size;
  std::printf("  %-13s %zu sizes, %lld bytes\n", "SizeTable", record.sizes.size(), total);
  // Eight sizes to a line: entry 0 starts with the indent alone, entries 8, 16 and so on with a
  // line break and the indent, the others with one space.
  for (size_t i = 0; i < record.sizes.size(); ++i)
    std::printf("%s%d", i % 8 == 0 ? (i == 0 ? "   " : "\n   ") : " ", record.sizes[i]);
  if (!record.sizes.empty()) std::printf("\n");
}

void PrintListing(const std::vector<lzh::Entry>& entries) {
  std::printf("archive, %zu entries\n", entries.size());
  std::printf("  method   original     packed  CRC   date       time      path\n");
  for (const auto& entry : entries) {
    // The high half is the DOS date and the low half the time. Date 0x2C8F splits into 22, 4 and
    // 15, which is 2002-04-15; time 0x6B2A splits into 13, 25 and 10, which is 13:25:20, since
    // seconds are stored halved.
    uint32_t date = entry.dosDateTime >> 16, time = entry.dosDateTime & 0xFFFF;
    // The precision in %.5s stops after the method's five characters, so the field needs no
    // terminating zero.
    std::printf("  %.5s  %10llu %10llu  %04X  %04u-%02u-%02u %02u:%02u:%02u  %s\n", entry.method,
                static_cast<unsigned long long>(entry.originalSize),
                static_cast<unsigned long long>(entry.packedSize), entry.crc, 1980 + (date >> 9),
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2,
                Visible(entry.path).c_str());
  }
}

}  // namespace

int Inspect(const std::string& package) {
  InputFile file(package);
  PackageView view;
  std::vector<std::string> faults;
  // A failure is only noted, and the view is still printed, so that a damaged package shows
  // whatever was found before the fault.
  bool located = ReadPackage(file, view, faults);
  std::printf("package %s, %llu bytes, for %s\n", package.c_str(),
              static_cast<unsigned long long>(view.fileSize), TargetOf(package).c_str());
  if (view.stubLength != 0) {
    std::printf("stub\n  %-13s \"%s\"\n  %-13s %llu\n  %-13s %llu\n", "name",
                Visible(view.packageName).c_str(), "StubLength",
                static_cast<unsigned long long>(view.stubLength), "record at",
                static_cast<unsigned long long>(view.recordAt));
  }
  // Zero can mean "not found" here because the segments follow the stub, so no length field lies
  // at offset 0.
  if (view.config.lengthAt != 0) {
    std::printf("segments\n");
    Place("configuration record", view.config);
    if (view.archive.lengthAt != 0) Place("archive", view.archive);
    if (view.archiver.lengthAt != 0) Place("archiver", view.archiver);
    if (view.readme && view.readme->lengthAt != 0)
      Place("read-me", *view.readme);
    else if (located)
      std::printf("  %-21s none\n", "read-me");
    // Needs at least kDirList bytes of record; with fewer, only the record's place is shown.
    if (view.configBytes.size() >= static_cast<size_t>(layout::kDirList)) PrintRecord(view.record);
  }
  if (located) {
    std::vector<lzh::Entry> entries;
    // With decode false only the headers are read, so a wrong CRC in the data goes unnoticed here.
    // The entries read before a fault are still listed.
    ReadArchive(file, view.archive, false, entries, faults);
    PrintListing(entries);
  }
  for (const auto& fault : faults)
    std::fprintf(stderr, "%s: %s\n", Visible(package).c_str(), Visible(fault).c_str());
  // Any fault gives status 1, even when the whole listing could be printed.
  return faults.empty() ? 0 : 1;
}

}  // namespace mkpackage
