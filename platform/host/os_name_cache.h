// The names of host directories as this process last read them, so that looking up a name that
// does not exist yet (every file about to be created) costs no scan of its directory. Internal
// to platform/host/os_*.cpp.
//
// A directory is read on its first lookup and kept true by this process's own changes, which
// the file operations report here. Each lookup compares the directory's identity and
// modification time with those noted when it was read (or last changed by this process), so
// a change made by anyone else sends the next lookup back to the directory itself; a program
// that alone writes the directories it fills may have those looks left out (TrustOwnChanges).
#pragma once

#include <string>
#include <string_view>

namespace platform::host {

// For a directory read before: its spelling of name (the exact name when it is there, else as
// FindIgnoringCase, else empty), and true. False, and nothing read, for a directory not read
// before or no longer there. exists is set when dir was found to be a directory.
bool KnownSpelling(const std::string& dir, std::string_view name, std::string& spelling,
                   bool& exists);

// The entry of the host directory dir that equals name but for the case of ASCII letters: the
// first of them in byte order when there are several, so that the choice does not depend on
// the directory's order. Empty when there is none or dir cannot be read. exists is set when
// dir was found to be a directory.
std::string FindIgnoringCase(const std::string& dir, std::string_view name, bool& exists);

// This process has just made (or replaced) the file or directory at the host path.
void NoteCreated(const std::string& host);
// This process has just removed the file or directory at the host path, or renamed it away;
// what was known of the names below it is dropped.
void NoteRemoved(const std::string& host);
// Forgets every directory read so far; called after a child program ran, which may have
// changed any of them.
void ForgetDirectories();
// From now on a directory read before is taken as this process left it, without a look at its
// times before each lookup and after each change: for a program that fills directories no one
// else writes to meanwhile, where those looks are most of the cost of a small file. A name that
// someone else made meanwhile still makes a new file fail to take it (creation never replaces),
// and ForgetDirectory sends the next lookup back to the directory. false goes back to looking.
void TrustOwnChanges(bool trust = true);
// Forgets what was read of the one directory.
void ForgetDirectory(const std::string& dir);

}  // namespace platform::host
