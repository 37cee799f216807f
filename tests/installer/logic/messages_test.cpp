/*
 * Compares the text DiskErrorMessage returns for a code and a probe value with literal strings,
 * then checks the length of the texts for codes 0 to 99.
 */
#include <gtest/gtest.h>

#include "installer/handlers.h"
#include "platform/platform.h"

namespace {

struct MessageCase {
  int16_t code;
  int16_t probe;
  const char* message;
};

// Of the codes tried with both probe values, only 57 changes its text: 0 gives the general disk
// error, 1 the read-only one. Code 99 shows the fallback, which carries the number itself.
TEST(DiskErrorMessage, RulesInOrderThenOurOwnForUnassignedCodes) {
  const MessageCase cases[] = {
      {76, 0, "- Invalid Path -"},     {68, 0, "- Invalid Path -"},  {70, 0, "-  Wrong Disk  -"},
      {70, 1, "-  Wrong Disk  -"},     {71, 0, "-  Disk Error  -"},  {57, 0, "-  Disk Error  -"},
      {57, 1, "Drive is Read Only !"}, {72, 0, "-  Bad   Disk  -"},  {72, 1, "-  Bad   Disk  -"},
      {61, 0, "-  Disk  Full  -"},     {75, 0, "- Access Denied -"}, {53, 0, "- File Not Found -"},
      {67, 0, "- Too Many Files -"},   {25, 0, "- Write  Fault -"},  {54, 0, "- Bad File Mode -"},
      {5, 0, "- Illegal Function -"},     {99, 0, "- Disk Error 99 -"},
  };
  for (const MessageCase& c : cases)
    EXPECT_EQ(DiskErrorMessage(c.code, c.probe), c.message) << c.code << " probe " << c.probe;
}

TEST(DiskErrorMessage, EveryMessageFitsTheBox) {
  for (int16_t code = 0; code < 100; ++code)
    for (int16_t probe = 0; probe < 2; ++probe)
      EXPECT_LE(DiskErrorMessage(code, probe).size(), 49u) << code;
}

}  // namespace
