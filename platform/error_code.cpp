// The error code of the last failed operation: one variable that every platform's services set
// and the installer's handlers read. Each platform maps its own failures onto the codes. Beside
// it, how the last child program ended.
#include "platform/platform.h"

namespace platform {
namespace {
int16_t lastError = kNoError;
int16_t childExit = 0;
}  // namespace

int16_t LastError() {
  return lastError;
}
void SetError(int16_t code) {
  lastError = code;
}
void ClearError() {
  lastError = kNoError;
}

int16_t ChildExit() {
  return childExit;
}
void SetChildExit(int16_t status) {
  childExit = status;
}

}  // namespace platform
